// The engine's count of fillings up to 2 (whether a puzzle is unique), per
// puzzle set, through the public header: mean and worst time per puzzle, as
// search_bench gives them for the first filling. Each puzzle's time is the
// best of the benchmark's iterations. Puzzles with odd givens are left out:
// the count is for distinct givens 1 to 9.
#include <benchmark/benchmark.h>
#include <sudoku/engine.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/test_puzzles.h"

namespace sudoku::bench {
namespace {

void countSet(benchmark::State& benchState, const std::vector<engine::Grid>& puzzles) {
  std::vector<double> best(puzzles.size(), 1e30);
  std::uint64_t unique = 0;
  for (auto _ : benchState) {
    unique = 0;
    for (std::size_t i = 0; i < puzzles.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      const std::optional<std::uint64_t> count = engine::countFillings(puzzles[i], 2);
      const auto end = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(count);
      unique += count == 1u;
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
  benchState.counters["unique"] = static_cast<double>(unique);
  benchState.counters["mean_us"] = mean;
  benchState.counters["worst_us"] = worst;
}

std::vector<engine::Grid> gridsOf(const std::vector<test::Givens>& puzzles) {
  std::vector<engine::Grid> grids;
  for (const test::Givens& givens : puzzles) {
    engine::Grid grid{};
    for (int p = 1; p <= 81; ++p) {
      grid[p - 1] = static_cast<std::uint8_t>(givens[p]);
    }
    grids.push_back(grid);
  }
  return grids;
}

void registerSets() {
  std::vector<std::pair<std::string, std::vector<engine::Grid>>> sets;
  if (const auto dir = test::puzzleDirectory()) {
    for (test::PuzzleSet& set : test::loadAllPuzzleSets(*dir)) {
      sets.emplace_back(set.name, gridsOf(set.puzzles));
    }
  }
  sets.emplace_back("sparse_20_givens", gridsOf(test::cutPuzzles(20261223, 2000, 20)));
  sets.emplace_back("sparse_8_givens", gridsOf(test::cutPuzzles(7, 2000, 8)));
  // Thirty cells of a random filling: one filling or a few, as a generator's
  // last steps see.
  sets.emplace_back("cut_30_givens", gridsOf(test::cutPuzzles(30, 2000, 30)));
  for (auto& [name, puzzles] : sets) {
    benchmark::RegisterBenchmark(
        ("count_two/" + name).c_str(),
        [puzzles = std::move(puzzles)](benchmark::State& s) { countSet(s, puzzles); })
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
