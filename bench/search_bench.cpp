// The search alone, per puzzle set: mean and worst time per puzzle and puzzles
// per second. Each puzzle's time is the best of the benchmark's iterations, so
// the worst is the slowest puzzle, not the noisiest moment.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "program/solve_puzzle.h"
#include "tests/climbed_puzzles.h"
#include "tests/test_puzzles.h"

namespace sudoku::bench {
namespace {

using test::Givens;

constexpr std::size_t kPerPuzzleMost = 32;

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
  // A small set's puzzles one by one (p00_us, p01_us, ...): its worst is
  // often one puzzle among quick ones.
  if (best.size() <= kPerPuzzleMost) {
    for (std::size_t i = 0; i < best.size(); ++i) {
      const std::string index = std::to_string(i);
      benchState.counters["p" + std::string(2 - std::min<std::size_t>(index.size(), 2), '0') +
                          index + "_us"] = best[i];
    }
  }
}

// The sparse puzzles of distinct givens that took longest in sweeps of ten
// million with seed 1 (bench/sparse_sweep.cpp), each sweep run on the search
// of its day (some searched for 45 ms before the search was bounded): made
// again from the seed and their indices.
std::vector<Givens> sparseHardPuzzles() {
  constexpr std::uint64_t kSeed = 1;
  constexpr std::array<std::uint64_t, 63> kIndices{
      4503,    20520,   95540,   120644,  141091,  155054,  160744,  180979,  221363,
      505883,  522202,  610290,  624153,  656986,  663711,  772074,  888594,  995763,
      1568395, 1653384, 1777828, 1831420, 1876840, 1946496, 2050930, 2173220, 2244088,
      2549665, 2795640, 2798949, 2985158, 3115780, 4211625, 4310823, 4534487, 4582179,
      4632650, 4843888, 4863777, 4931926, 5310130, 5633522, 5726738, 5926592, 6130998,
      6176695, 6361767, 6657538, 6922282, 7447068, 7475267, 7620567, 7628895, 7909544,
      7920026, 8620894, 8942370, 9272979, 9309174, 9402220, 9425581, 9581035, 9850110};
  std::vector<Givens> puzzles;
  for (const std::uint64_t index : kIndices) {
    puzzles.push_back(test::sweepPuzzle(kSeed, index));
  }
  return puzzles;
}

// The twelve-given puzzle a climb found, whose search once took 0.2 s, and
// the slowest that climbs found since.
std::vector<Givens> climbedPuzzles() {
  std::vector<Givens> puzzles{test::givensFromLine(
      "000000070000000005000000000100004000000030060003200000000000600001002000400300000")};
  for (const Givens& givens : test::climbedPuzzles(test::SweepKind::distinct)) {
    puzzles.push_back(givens);
  }
  return puzzles;
}

// Puzzles of the odd sweep: givens at random, odd values among them.
std::vector<Givens> oddSweepPuzzles(std::uint64_t seed, int count) {
  std::vector<Givens> puzzles;
  for (int i = 0; i < count; ++i) {
    puzzles.push_back(test::oddSweepPuzzle(seed, static_cast<std::uint64_t>(i)));
  }
  return puzzles;
}

// The slowest of the odd sweep of ten million with seed 1 and what its
// climbs found.
std::vector<Givens> oddSlowestPuzzles() {
  std::vector<Givens> puzzles;
  for (const std::uint64_t index :
       {145275u, 5916500u, 812975u, 3646507u, 337257u, 9571481u, 3568974u}) {
    puzzles.push_back(test::oddSweepPuzzle(1, index));
  }
  for (const Givens& givens : test::climbedPuzzles(test::SweepKind::odd)) {
    puzzles.push_back(givens);
  }
  return puzzles;
}

void registerSets() {
  std::vector<std::pair<std::string, std::vector<Givens>>> sets;
  if (const auto dir = test::puzzleDirectory()) {
    for (test::PuzzleSet& set : test::loadAllPuzzleSets(*dir)) {
      sets.emplace_back(set.name, std::move(set.puzzles));
    }
  }
  sets.emplace_back("sparse_20_givens", test::cutPuzzles(20261223, 2000, 20));
  sets.emplace_back("sparse_8_givens", test::cutPuzzles(7, 2000, 8));
  sets.emplace_back("odd_givens", test::cutPuzzlesWithOddGivens(11, 2000));
  sets.emplace_back("sparse_hard", sparseHardPuzzles());
  sets.emplace_back("sparse_climbed", climbedPuzzles());
  sets.emplace_back("odd_sweep", oddSweepPuzzles(11, 2000));
  sets.emplace_back("odd_slowest", oddSlowestPuzzles());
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
