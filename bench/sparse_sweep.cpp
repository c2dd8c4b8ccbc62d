// The sparse sweep: searches many seeded random sparse puzzles and prints the
// slowest, each with the seed and index that make it again, so that a slow
// search found once can be studied and kept in search_bench. Then, with
// --climb, it climbs from the slowest: a step moves, adds or removes one
// given (climbStep), and the climb keeps the new puzzle where its search is
// slower. A random sweep seldom meets the slowest shapes; a climb walks
// towards them.
//
//   sparse_sweep [--kind distinct|odd] [--seed S] [--puzzles N] [--threads T]
//                [--show K] [--climb STEPS] [--climbers C] [--cap-ms MS]
//
// --kind distinct (the default) sweeps 7 to 16 distinct givens (sweepPuzzle),
// --kind odd random givens with odd values and now and then a repeated one
// (oddSweepPuzzle). --climb spreads STEPS steps over the C slowest puzzles
// (8 unless told), one climb each; climb i of a sweep with seed S has the
// seed S * 1000 + i, and the steps it kept make its puzzle again
// (climbedPuzzle).
//
// A search that runs longer than --cap-ms (1000 unless told) is left as a
// break of the program would leave it, and counts as taking the cap ("capped"
// where its result would stand): a climb goes on past puzzles that take
// seconds.
//
// Each search is timed once; a search slower than the slowest kept so far,
// or than the climb's puzzle, is timed twice more and keeps its best time,
// so that a moment of load on the machine does not pass for a slow puzzle.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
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

using test::Givens;
using test::SweepKind;

struct Options {
  SweepKind kind = SweepKind::distinct;
  std::uint64_t seed = 1;
  std::uint64_t puzzles = 10'000'000;
  int threads = 4;
  int show = 20;
  std::uint64_t climbSteps = 0;
  int climbers = 8;
  double capMicros = 1e6;
};

struct Timed {
  double micros;
  std::uint64_t index;
  bool solved;
};

// A search is left, as by a break of the program, once it has run for the
// cap: its time counts as the cap, and it has no result.
struct Capped {};
double capMicros = 1e6;

double searchMicros(const PuzzleState& prepared, bool& solved) {
  PuzzleState state = prepared;
  static const volatile std::sig_atomic_t always = 1;
  std::uint64_t points = 0;
  const auto start = std::chrono::steady_clock::now();
  StatementCheck check;
  check.install(always, [&points, start] {
    if (++points % 1024 == 0 &&
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count() > capMicros) {
      throw Capped{};
    }
  });
  try {
    solvePuzzle(state, check);
  } catch (const Capped&) {
    solved = false;
    return capMicros;
  }
  const auto end = std::chrono::steady_clock::now();
  solved = state.heading == kSolvedHeading;
  return std::chrono::duration<double, std::micro>(end - start).count();
}

// The search's time on `givens`: once, and where that is above `above`, the
// best of three.
double timeOf(const Givens& givens, double above, bool& solved) {
  const PuzzleState prepared = test::preparedState(Profile::first, givens);
  double micros = searchMicros(prepared, solved);
  for (int again = 0; again < 2 && micros > above; ++again) {
    micros = std::min(micros, searchMicros(prepared, solved));
  }
  return micros;
}

const char* resultOf(double micros, bool solved) {
  return micros >= capMicros ? "capped" : solved ? "filled" : "none";
}

// The slowest `show` of the puzzles index, index + stride, ... below `puzzles`.
std::vector<Timed> sweepSlice(const Options& options, std::uint64_t first, std::uint64_t stride) {
  std::vector<Timed> slowest;
  auto byTime = [](const Timed& a, const Timed& b) { return a.micros > b.micros; };
  for (std::uint64_t index = first; index < options.puzzles; index += stride) {
    const bool kept = static_cast<int>(slowest.size()) == options.show;
    bool solved = false;
    const double above = kept ? slowest.back().micros : 0.0;
    const double micros =
        timeOf(test::sweepPuzzleOf(options.kind, options.seed, index), above, solved);
    if (kept && micros <= above) {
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

// The givens as a line of 81 ('1'-'9', '.' empty) or, where one is not a
// whole 1 to 9, as position=value pairs.
std::string textOf(const Givens& givens) {
  bool digits = true;
  for (int p = 1; p <= 81; ++p) {
    const float g = givens[static_cast<std::size_t>(p)];
    digits = digits && (g == 0 || (g >= 1 && g <= 9 && g == std::floor(g)));
  }
  std::string text;
  for (int p = 1; p <= 81; ++p) {
    const float g = givens[static_cast<std::size_t>(p)];
    if (digits) {
      text += g == 0 ? '.' : static_cast<char>('0' + static_cast<int>(g));
    } else if (g != 0) {
      char pair[32];
      std::snprintf(pair, sizeof pair, "%s%d=%g", text.empty() ? "" : ",", p, g);
      text += pair;
    }
  }
  return text;
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], text = argv[i + 1];
    const std::uint64_t value = std::strtoull(text.c_str(), nullptr, 10);
    if (name == "--kind" && (text == "distinct" || text == "odd")) {
      options.kind = text == "odd" ? SweepKind::odd : SweepKind::distinct;
    } else if (name == "--seed") {
      options.seed = value;
    } else if (name == "--puzzles") {
      options.puzzles = value;
    } else if (name == "--threads") {
      options.threads = static_cast<int>(std::clamp<std::uint64_t>(value, 1, 6));
    } else if (name == "--show") {
      options.show = static_cast<int>(std::max<std::uint64_t>(value, 1));
    } else if (name == "--climb") {
      options.climbSteps = value;
    } else if (name == "--cap-ms") {
      options.capMicros = 1000.0 * static_cast<double>(std::max<std::uint64_t>(value, 1));
    } else if (name == "--climbers") {
      options.climbers = static_cast<int>(std::clamp<std::uint64_t>(value, 1, 1000));
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

// One climb: from puzzle `start` of the sweep, `steps` steps of climbStep
// with the climb's own seed, each kept where the search is slower.
struct Climb {
  std::uint64_t start;
  std::uint64_t seed;
  std::vector<std::uint64_t> kept;
  Givens givens;
  double micros;
  bool solved;
};

void climb(const Options& options, std::uint64_t steps, Climb& climb) {
  climb.givens = test::sweepPuzzleOf(options.kind, options.seed, climb.start);
  climb.micros = timeOf(climb.givens, 0.0, climb.solved);
  for (std::uint64_t step = 0; step < steps; ++step) {
    const Givens next = test::climbStep(options.kind, climb.givens, climb.seed, step);
    if (next == climb.givens) {
      continue;
    }
    bool solved = false;
    if (const double micros = timeOf(next, climb.micros, solved); micros > climb.micros) {
      climb.givens = next;
      climb.micros = micros;
      climb.solved = solved;
      climb.kept.push_back(step);
      // Progress for a long climb, with the steps kept so far, so that a
      // slow puzzle can be made again before the climb ends; the results
      // follow on standard output.
      std::string kept;
      for (const std::uint64_t k : climb.kept) {
        if (!kept.empty()) {
          kept += ',';
        }
        kept += std::to_string(k);
      }
      std::fprintf(stderr, "climb from %llu (seed %llu), step %llu: %.1f us, kept %s\n",
                   static_cast<unsigned long long>(climb.start),
                   static_cast<unsigned long long>(climb.seed),
                   static_cast<unsigned long long>(step), micros, kept.c_str());
    }
  }
}

void printClimbs(std::vector<Climb>& climbs, const Options& options, double seconds) {
  std::sort(climbs.begin(), climbs.end(),
            [](const Climb& a, const Climb& b) { return a.micros > b.micros; });
  std::printf("climb: %llu steps over %zu climbs, %.1f s\n",
              static_cast<unsigned long long>(options.climbSteps), climbs.size(), seconds);
  for (const Climb& c : climbs) {
    std::printf("%10.1f  %-6s  start %llu  climb seed %llu  kept", c.micros,
                resultOf(c.micros, c.solved), static_cast<unsigned long long>(c.start),
                static_cast<unsigned long long>(c.seed));
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
      std::printf("%s%llu", i == 0 ? " " : ",", static_cast<unsigned long long>(c.kept[i]));
    }
    std::printf("\n            %s\n", textOf(c.givens).c_str());
  }
}

int sweep(const Options& options) {
  std::vector<Timed> slowest;
  std::mutex merge;
  std::vector<std::thread> threads;
  auto start = std::chrono::steady_clock::now();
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
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::sort(slowest.begin(), slowest.end(),
            [](const Timed& a, const Timed& b) { return a.micros > b.micros; });
  slowest.resize(std::min<std::size_t>(slowest.size(), options.show));
  std::printf("%s sweep, seed %llu, %llu puzzles, %d threads, %.1f s\n",
              options.kind == SweepKind::odd ? "odd" : "distinct",
              static_cast<unsigned long long>(options.seed),
              static_cast<unsigned long long>(options.puzzles), options.threads, seconds);
  std::printf("%10s  %12s  %-6s  %s\n", "us", "index", "result", "puzzle");
  for (const Timed& timed : slowest) {
    std::printf("%10.1f  %12llu  %-6s  %s\n", timed.micros,
                static_cast<unsigned long long>(timed.index), resultOf(timed.micros, timed.solved),
                textOf(test::sweepPuzzleOf(options.kind, options.seed, timed.index)).c_str());
  }
  std::fflush(stdout);
  if (options.climbSteps == 0 || slowest.empty()) {
    return 0;
  }
  std::vector<Climb> climbs;
  for (std::size_t i = 0; i < slowest.size() && static_cast<int>(i) < options.climbers; ++i) {
    climbs.push_back(Climb{slowest[i].index, options.seed * 1000 + i, {}, {}, 0.0, false});
  }
  const std::uint64_t each = options.climbSteps / climbs.size();
  std::size_t next = 0;
  threads.clear();
  start = std::chrono::steady_clock::now();
  for (int t = 0; t < options.threads; ++t) {
    threads.emplace_back([&] {
      for (;;) {
        std::size_t mine = 0;
        {
          const std::lock_guard<std::mutex> lock(merge);
          if (next == climbs.size()) {
            return;
          }
          mine = next++;
        }
        climb(options, each, climbs[mine]);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printClimbs(climbs, options, seconds);
  return 0;
}

}  // namespace
}  // namespace sudoku::bench

int main(int argc, char** argv) {
  sudoku::bench::Options options;
  if (!sudoku::bench::parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: sparse_sweep [--kind distinct|odd] [--seed S] [--puzzles N] "
                 "[--threads T] [--show K] [--climb STEPS] [--climbers C] [--cap-ms MS]\n");
    return 2;
  }
  sudoku::bench::capMicros = options.capMicros;
  return sudoku::bench::sweep(options);
}
