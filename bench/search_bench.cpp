// The search alone, per puzzle set: mean and worst time per puzzle and puzzles
// per second. Each puzzle's time is the best of the benchmark's iterations, so
// the worst is the slowest puzzle, not the noisiest moment.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_puzzles.h"
#include "solver/search.h"
#include "tests/test_puzzles.h"

namespace sudoku::bench {
namespace {

using test::Givens;

void searchSet(benchmark::State& benchState, const std::vector<Givens>& puzzles) {
  std::vector<PuzzleState> prepared;
  for (const Givens& givens : puzzles) {
    prepared.push_back(test::preparedState(Profile::first, givens));
  }
  std::vector<double> best(puzzles.size(), 1e30);
  const StatementCheck checkStatement;
  for (auto _ : benchState) {
    for (std::size_t i = 0; i < prepared.size(); ++i) {
      PuzzleState state = prepared[i];
      const auto start = std::chrono::steady_clock::now();
      solvePuzzle(state, checkStatement);
      const auto end = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(state.values);
      best[i] = std::min(best[i], std::chrono::duration<double, std::micro>(end - start).count());
    }
  }
  double total = 0, worst = 0;
  for (const double us : best) {
    total += us;
    worst = std::max(worst, us);
  }
  const double mean = total / static_cast<double>(best.size());
  benchState.counters["puzzles"] = static_cast<double>(best.size());
  benchState.counters["mean_us"] = mean;
  benchState.counters["worst_us"] = worst;
  benchState.counters["puzzles_per_s"] = 1e6 / mean;
}

void registerSets() {
  std::vector<std::pair<std::string, std::vector<Givens>>> sets;
  if (const auto dir = test::puzzleDirectory()) {
    for (test::PuzzleSet& set : test::loadAllPuzzleSets(*dir)) {
      sets.emplace_back(set.name, std::move(set.puzzles));
    }
  }
  sets.emplace_back("sparse_20_givens", sparsePuzzles(20261223, 2000, 20));
  sets.emplace_back("sparse_8_givens", sparsePuzzles(7, 2000, 8));
  sets.emplace_back("odd_givens", oddGivenPuzzles(11, 2000));
  for (auto& [name, puzzles] : sets) {
    benchmark::RegisterBenchmark(
        ("search/" + name).c_str(),
        [puzzles = std::move(puzzles)](benchmark::State& s) { searchSet(s, puzzles); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
}

}  // namespace
}  // namespace sudoku::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  sudoku::bench::registerSets();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
