// Whole runs of the sudoku executable, process start to exit, headless: a new
// session, standard input, output and error on /dev/null, in a scratch folder
// holding "sudotest.txt". The slowest puzzle of the sets is run against an
// all-given puzzle; the peak memory of the run comes from wait4.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_puzzles.h"
#include "solver/search.h"
#include "test_puzzles.h"

namespace sudoku::bench {
namespace {

using testing::Givens;

// The puzzle file: nine lines of nine numbers separated by blanks, CR LF.
void writePuzzleFile(const std::filesystem::path& path, const Givens& givens) {
  std::ofstream out(path, std::ios::binary);
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 9; ++c) {
      out << static_cast<int>(givens[r * 9 + c + 1]) << (c < 8 ? " " : "\r\n");
    }
  }
}

struct RunOutcome {
  bool exitedNormally;
  long peakKilobytes;
};

RunOutcome runOnce(const std::filesystem::path& dir) {
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (chdir(dir.c_str()) != 0) {
      _exit(127);
    }
    execl(SUDOKU_EXE, SUDOKU_EXE, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, usage.ru_maxrss};
}

// The puzzle of the sets on which the search takes longest.
Givens slowestPuzzle() {
  Givens slowest{};
  double slowestTime = -1;
  const auto dir = testing::puzzleDirectory();
  if (!dir) {
    return sparsePuzzles(1, 1, 17).front();
  }
  for (const testing::PuzzleSet& set : testing::loadAllPuzzleSets(*dir)) {
    for (const Givens& givens : set.puzzles) {
      PuzzleState state = testing::preparedState(Profile::first, givens);
      const auto start = std::chrono::steady_clock::now();
      solvePuzzle(state, StatementCheck{});
      const double t =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (t > slowestTime) {
        slowestTime = t;
        slowest = givens;
      }
    }
  }
  return slowest;
}

Givens allGivenPuzzle() {
  Givens givens{};
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 9; ++c) {
      givens[r * 9 + c + 1] = float((r * 3 + r / 3 + c) % 9 + 1);
    }
  }
  return givens;
}

void wholeRun(benchmark::State& state, const Givens& givens) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sudoku-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  writePuzzleFile(dir / "sudotest.txt", givens);
  long peak = 0;
  bool allNormal = true, written = true;
  for (auto _ : state) {
    std::filesystem::remove(dir / "sudoopl.txt");
    const auto start = std::chrono::steady_clock::now();
    const RunOutcome outcome = runOnce(dir);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    peak = std::max(peak, outcome.peakKilobytes);
    allNormal = allNormal && outcome.exitedNormally;
    written = written && std::filesystem::exists(dir / "sudoopl.txt");
  }
  state.counters["peak_kB"] = static_cast<double>(peak);
  state.counters["exit_0"] = allNormal ? 1 : 0;
  state.counters["sudoopl_written"] = written ? 1 : 0;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sudoku::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  using namespace sudoku::bench;
  benchmark::RegisterBenchmark("run/all_given",
                               [](benchmark::State& s) { wholeRun(s, allGivenPuzzle()); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
  benchmark::RegisterBenchmark("run/slowest_puzzle",
                               [](benchmark::State& s) {
                                 static const auto puzzle = slowestPuzzle();
                                 wholeRun(s, puzzle);
                               })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
