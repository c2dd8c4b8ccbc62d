// The sparse sweep: searches many seeded random sparse puzzles and prints the
// slowest, each with the seed and index that make it again (sweepPuzzle), so
// that a slow search found once can be studied and kept in search_bench.
//
//   sparse_sweep [--seed S] [--puzzles N] [--threads T] [--show K]
//
// Each search is timed once; a search slower than the slowest kept so far is
// timed twice more and keeps its best time, so that a moment of load on the
// machine does not pass for a slow puzzle.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "program/solve_puzzle.h"
#include "tests/test_puzzles.h"

namespace sudoku::bench {
namespace {

struct Options {
  std::uint64_t seed = 1;
  std::uint64_t puzzles = 10'000'000;
  int threads = 4;
  int show = 20;
};

struct Timed {
  double micros;
  std::uint64_t index;
  bool solved;
};

double searchMicros(const PuzzleState& prepared, bool& solved) {
  PuzzleState state = prepared;
  const auto start = std::chrono::steady_clock::now();
  solvePuzzle(state, StatementCheck{});
  const auto end = std::chrono::steady_clock::now();
  solved = state.heading == kSolvedHeading;
  return std::chrono::duration<double, std::micro>(end - start).count();
}

// The slowest `show` of the puzzles index, index + stride, ... below `puzzles`.
std::vector<Timed> sweepSlice(const Options& options, std::uint64_t first, std::uint64_t stride) {
  std::vector<Timed> slowest;
  auto byTime = [](const Timed& a, const Timed& b) { return a.micros > b.micros; };
  for (std::uint64_t index = first; index < options.puzzles; index += stride) {
    const PuzzleState prepared =
        test::preparedState(Profile::first, test::sweepPuzzle(options.seed, index));
    bool solved = false;
    double micros = searchMicros(prepared, solved);
    const bool kept = static_cast<int>(slowest.size()) == options.show;
    if (kept && micros <= slowest.back().micros) {
      continue;
    }
    for (int again = 0; again < 2; ++again) {
      micros = std::min(micros, searchMicros(prepared, solved));
    }
    if (kept && micros <= slowest.back().micros) {
      continue;
    }
    if (kept) {
      slowest.pop_back();
    }
    slowest.insert(
        std::upper_bound(slowest.begin(), slowest.end(), Timed{micros, index, solved}, byTime),
        Timed{micros, index, solved});
  }
  return slowest;
}

std::string lineOf(const test::Givens& givens) {
  std::string line;
  for (int p = 1; p <= 81; ++p) {
    line += static_cast<char>('0' + static_cast<int>(givens[p]));
  }
  return line;
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::uint64_t value = std::strtoull(argv[i + 1], nullptr, 10);
    if (name == "--seed") {
      options.seed = value;
    } else if (name == "--puzzles") {
      options.puzzles = value;
    } else if (name == "--threads") {
      options.threads = static_cast<int>(std::clamp<std::uint64_t>(value, 1, 4));
    } else if (name == "--show") {
      options.show = static_cast<int>(std::max<std::uint64_t>(value, 1));
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

int sweep(const Options& options) {
  std::vector<Timed> slowest;
  std::mutex merge;
  std::vector<std::thread> threads;
  const auto start = std::chrono::steady_clock::now();
  for (int t = 0; t < options.threads; ++t) {
    threads.emplace_back([&, t] {
      const std::vector<Timed> mine =
          sweepSlice(options, static_cast<std::uint64_t>(t), options.threads);
      const std::lock_guard<std::mutex> lock(merge);
      slowest.insert(slowest.end(), mine.begin(), mine.end());
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::sort(slowest.begin(), slowest.end(),
            [](const Timed& a, const Timed& b) { return a.micros > b.micros; });
  slowest.resize(std::min<std::size_t>(slowest.size(), options.show));
  std::printf("seed %llu, %llu puzzles, %d threads, %.1f s\n",
              static_cast<unsigned long long>(options.seed),
              static_cast<unsigned long long>(options.puzzles), options.threads, seconds);
  std::printf("%10s  %12s  %-6s  %s\n", "us", "index", "result", "puzzle");
  for (const Timed& timed : slowest) {
    std::printf("%10.1f  %12llu  %-6s  %s\n", timed.micros,
                static_cast<unsigned long long>(timed.index), timed.solved ? "filled" : "none",
                lineOf(test::sweepPuzzle(options.seed, timed.index)).c_str());
  }
  return 0;
}

}  // namespace
}  // namespace sudoku::bench

int main(int argc, char** argv) {
  sudoku::bench::Options options;
  if (!sudoku::bench::parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: sparse_sweep [--seed S] [--puzzles N] [--threads T] [--show K]\n");
    return 2;
  }
  return sudoku::bench::sweep(options);
}
