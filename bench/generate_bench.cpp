// The puzzle generator on one thread: time per puzzle and the mean number of
// givens, with and without half-turn symmetry. `Generate10000/...` makes the
// puzzles that `--generate 10000` would make with seed 1, for timing the whole
// process beside another generator.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "batch/puzzle_generator.h"

namespace sudoku::bench {
namespace {

using batch::Symmetry;

void generate(benchmark::State& benchState, Symmetry symmetry, std::uint64_t count) {
  std::uint64_t givens = 0, made = 0;
  double seconds = 0;
  std::uint64_t seed = 1;
  for (auto _ : benchState) {
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t index = 0; index < count; ++index) {
      const batch::GeneratedPuzzle made1 = batch::generatePuzzle(seed, index, symmetry);
      for (const std::uint8_t value : made1.puzzle) {
        givens += value != 0;
      }
      benchmark::DoNotOptimize(made1.puzzle);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    made += count;
    ++seed;
  }
  benchState.counters["puzzles"] = static_cast<double>(made);
  benchState.counters["ms_per_puzzle"] = 1e3 * seconds / static_cast<double>(made);
  benchState.counters["mean_givens"] = static_cast<double>(givens) / static_cast<double>(made);
}

void generateMany(benchmark::State& benchState, Symmetry symmetry) {
  generate(benchState, symmetry, 500);
}
void generate10000(benchmark::State& benchState, Symmetry symmetry) {
  generate(benchState, symmetry, 10000);
}

BENCHMARK_CAPTURE(generateMany, plain, Symmetry::none)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generateMany, half_turn, Symmetry::halfTurn)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generate10000, plain, Symmetry::none)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generate10000, half_turn, Symmetry::halfTurn)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sudoku::bench

BENCHMARK_MAIN();
