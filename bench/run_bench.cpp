// Whole runs of the sudoku executable, process start to exit, headless: a new
// session, standard input, output and error on /dev/null, in a scratch folder
// holding "sudotest.txt". The slowest puzzle of the sets is run against an
// all-given puzzle, and the all-given run against the floor (run_floor.c,
// which only copies the puzzle file's cells into the solution file), both
// where "sudoopl.txt" is made anew and where it replaces the last run's;
// the peak memory of the run comes from wait4 (see run_launcher.cpp), its
// system calls from one run under strace.
// Until the program reads "sudotest.txt" both runs search the same grid.
//
// --exe=PATH times another build's sudoku instead of this build's (a build
// of the main line, run in turns with this one).
//
// Both executables are timed from copies made at the start, as an
// installed executable would be: a file just written by the linker sits in
// the page cache in a way that made each start of the run about 0.1 ms
// slower here than a copy of the same bytes, which is the build's state and
// not the program's. The copies go beside this program, on the build's
// disk, wherever TMPDIR puts the runs' folders: an executable on tmpfs
// started about 0.2 ms slower still. --in-place times the files where they
// are.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "program/solve_puzzle.h"
#include "tests/test_puzzles.h"

namespace sudoku::bench {
namespace {

using test::Givens;

// The executables timed: this build's sudoku or the one --exe names, and
// the floor; copies of them unless --in-place.
std::string gExe = SUDOKU_EXE;
std::string gFloor = SUDOKU_FLOOR;

// The copies of the executables, removed with the object.
class ExecutableCopies {
 public:
  ExecutableCopies()
      : dir_(std::filesystem::path(SUDOKU_LAUNCHER).parent_path() /
             ("run_bench-" + std::to_string(getpid()) + "-executables")) {
    std::filesystem::create_directories(dir_);
    gExe = copy(gExe, "sudoku");
    gFloor = copy(gFloor, "run_floor");
  }
  ~ExecutableCopies() { std::filesystem::remove_all(dir_); }
  ExecutableCopies(const ExecutableCopies&) = delete;
  ExecutableCopies& operator=(const ExecutableCopies&) = delete;

 private:
  std::string copy(const std::string& from, const char* name) const {
    const std::filesystem::path to = dir_ / name;
    std::filesystem::copy_file(from, to);
    return to.string();
  }

  std::filesystem::path dir_;
};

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
  double seconds;
  long peakKilobytes;
  bool exitedNormally;
};

// One run of `exe` through the launcher, which forks it from a small process
// and reports its time and peak memory on a pipe.
RunOutcome runOnce(const std::string& exe, const std::filesystem::path& dir) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    return {0, 0, false};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  char* const argv[] = {const_cast<char*>(SUDOKU_LAUNCHER), const_cast<char*>(exe.c_str()),
                        const_cast<char*>(dir.c_str()), nullptr};
  char* const envp[] = {nullptr};
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, SUDOKU_LAUNCHER, &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  RunOutcome outcome{0, 0, false};
  if (failed == 0) {
    char line[128] = {};
    const ssize_t n = read(pipeFds[0], line, sizeof line - 1);
    long long ns = 0;
    int normal = 0;
    if (n > 0 && std::sscanf(line, "%lld %ld %d", &ns, &outcome.peakKilobytes, &normal) == 3) {
      outcome.seconds = static_cast<double>(ns) * 1e-9;
      outcome.exitedNormally = normal == 1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  close(pipeFds[0]);
  return outcome;
}

// The search's time on one puzzle, in seconds: the best of `passes`.
double searchTime(const Givens& givens, int passes) {
  double best = 1e30;
  for (int i = 0; i < passes; ++i) {
    PuzzleState state = test::preparedState(Profile::first, givens);
    const auto start = std::chrono::steady_clock::now();
    solvePuzzle(state, StatementCheck{});
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// The puzzle of the sets on which the search takes longest. One pass over all
// finds the candidates; the slowest of them by the best of several passes is
// the one, so that a moment of noise does not pick a quick puzzle.
Givens slowestPuzzle() {
  const auto dir = test::puzzleDirectory();
  if (!dir) {
    return test::cutPuzzles(1, 1, 17).front();
  }
  std::vector<std::pair<double, Givens>> timed;
  for (const test::PuzzleSet& set : test::loadAllPuzzleSets(*dir)) {
    for (const Givens& givens : set.puzzles) {
      timed.emplace_back(searchTime(givens, 1), givens);
    }
  }
  const std::size_t candidates = std::min<std::size_t>(timed.size(), 50);
  std::partial_sort(timed.begin(), timed.begin() + candidates, timed.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first; });
  Givens slowest{};
  double slowestTime = -1;
  for (std::size_t i = 0; i < candidates; ++i) {
    if (const double t = searchTime(timed[i].second, 5); t > slowestTime) {
      slowestTime = t;
      slowest = timed[i].second;
    }
  }
  return slowest;
}

// Found once, for the benchmarks that run it.
const Givens& slowestOfSets() {
  static const Givens puzzle = slowestPuzzle();
  return puzzle;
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

// A scratch folder holding the puzzle file, removed with the object.
class PuzzleFolder {
 public:
  PuzzleFolder(const std::string& name, const Givens& givens)
      : dir_(std::filesystem::temp_directory_path() /
             ("sudoku-bench-" + std::to_string(getpid()) + "-" + name)) {
    std::filesystem::create_directories(dir_);
    writePuzzleFile(dir_ / "sudotest.txt", givens);
  }
  ~PuzzleFolder() { std::filesystem::remove_all(dir_); }
  PuzzleFolder(const PuzzleFolder&) = delete;
  PuzzleFolder& operator=(const PuzzleFolder&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  // A run with no "sudoopl.txt" left from the run before (replacing one costs
  // more than writing it anew: the old file's content is flushed first).
  RunOutcome freshRun(const std::string& exe = gExe) const {
    std::filesystem::remove(dir_ / "sudoopl.txt");
    return runOnce(exe, dir_);
  }

  // A run over the "sudoopl.txt" that the run before left.
  RunOutcome replacingRun(const std::string& exe = gExe) const {
    if (!std::filesystem::exists(dir_ / "sudoopl.txt")) {
      runOnce(exe, dir_);
    }
    return runOnce(exe, dir_);
  }

  RunOutcome run(bool replacing, const std::string& exe = gExe) const {
    return replacing ? replacingRun(exe) : freshRun(exe);
  }

 private:
  std::filesystem::path dir_;
};

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

void wholeRun(benchmark::State& state, const Givens& givens) {
  const PuzzleFolder folder("run", givens);
  const std::filesystem::path& dir = folder.dir();
  long peak = 0;
  bool allNormal = true, written = true;
  for (auto _ : state) {
    const RunOutcome outcome = folder.freshRun();
    state.SetIterationTime(outcome.seconds);
    peak = std::max(peak, outcome.peakKilobytes);
    allNormal = allNormal && outcome.exitedNormally;
    written = written && std::filesystem::exists(dir / "sudoopl.txt");
  }
  state.counters["peak_kB"] = static_cast<double>(peak);
  state.counters["exit_0"] = allNormal ? 1 : 0;
  state.counters["sudoopl_written"] = written ? 1 : 0;
}

// The two runs in turns, so that the machine's load, which drifts over
// seconds, weighs on both alike: the time is the slowest puzzle's, `ratio`
// the median of its runs over the median of the all-given runs.
void runsInTurn(benchmark::State& state, const Givens& slowest) {
  const PuzzleFolder slowFolder("slowest", slowest), allFolder("all-given", allGivenPuzzle());
  std::vector<double> slowTimes, allTimes;
  for (auto _ : state) {
    allTimes.push_back(allFolder.freshRun().seconds);
    const double seconds = slowFolder.freshRun().seconds;
    slowTimes.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  if (!slowTimes.empty()) {
    state.counters["ratio"] = median(slowTimes) / median(allTimes);
    state.counters["slowest_median_ms"] = median(slowTimes) * 1e3;
    state.counters["all_given_median_ms"] = median(allTimes) * 1e3;
  }
}

// The system calls of one run of `exe` in `folder`, headless as above, fresh
// or over the last run's file, counted by `strace -c -f`; none when strace
// is missing or cannot trace.
std::optional<long> systemCalls(const std::string& exe, const PuzzleFolder& folder,
                                bool replacing) {
  const std::filesystem::path& dir = folder.dir();
  const std::filesystem::path counts = dir.string() + ".strace";
  if (replacing) {
    folder.replacingRun(exe);
  } else {
    std::filesystem::remove(dir / "sudoopl.txt");
  }
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (chdir(dir.c_str()) == 0) {
      execlp("strace", "strace", "-f", "-c", "-o", counts.c_str(), exe.c_str(),
             static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::filesystem::remove(counts);
    return std::nullopt;
  }
  // The last line: "100.00 SECONDS USECS/CALL CALLS [ERRORS] total".
  std::ifstream in(counts);
  std::optional<long> calls;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string percent, seconds, perCall, count;
    if (fields >> percent >> seconds >> perCall >> count && line.ends_with(" total")) {
      calls = std::strtol(count.c_str(), nullptr, 10);
    }
  }
  std::filesystem::remove(counts);
  return calls;
}

// The all-given run and the floor in turns, each making "sudoopl.txt" anew
// or each replacing the one the other left (`replacing`): `ratio` is the
// median of the runs over the median of the floor's, and the system calls
// of one run of each are counted apart, untimed. The floor truncates an old
// file in place; the run flushes its new file before the rename over an old
// one, so that a power loss leaves the old content or the new.
void floorInTurn(benchmark::State& state, bool replacing) {
  const PuzzleFolder folder(replacing ? "floor-replacing" : "floor", allGivenPuzzle());
  std::vector<double> runTimes, floorTimes;
  bool written = true;
  for (auto _ : state) {
    floorTimes.push_back(folder.run(replacing, gFloor).seconds);
    const double seconds = folder.run(replacing).seconds;
    written = written && std::filesystem::exists(folder.dir() / "sudoopl.txt");
    runTimes.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  if (!runTimes.empty()) {
    state.counters["ratio"] = median(runTimes) / median(floorTimes);
    state.counters["all_given_median_ms"] = median(runTimes) * 1e3;
    state.counters["floor_median_ms"] = median(floorTimes) * 1e3;
  }
  state.counters["sudoopl_written"] = written ? 1 : 0;
  const std::optional<long> calls = systemCalls(gExe, folder, replacing);
  const std::optional<long> floorCalls = systemCalls(gFloor, folder, replacing);
  if (calls && floorCalls) {
    state.counters["syscalls"] = static_cast<double>(*calls);
    state.counters["floor_syscalls"] = static_cast<double>(*floorCalls);
  } else {
    state.SetLabel("syscalls n/a");
  }
}

}  // namespace
}  // namespace sudoku::bench

int main(int argc, char** argv) {
  using namespace sudoku::bench;
  // --exe=PATH and --in-place are this program's own; the rest is the
  // benchmark library's.
  int kept = 1;
  bool inPlace = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).starts_with("--exe=")) {
      gExe = argv[i] + 6;
    } else if (std::string_view(argv[i]) == "--in-place") {
      inPlace = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  std::optional<ExecutableCopies> copies;
  if (!inPlace) {
    copies.emplace();
  }
  benchmark::RegisterBenchmark("run/all_given",
                               [](benchmark::State& s) { wholeRun(s, allGivenPuzzle()); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
  benchmark::RegisterBenchmark("run/slowest_puzzle",
                               [](benchmark::State& s) {
                                 wholeRun(s, slowestOfSets());
                                 s.counters["search_us"] = searchTime(slowestOfSets(), 5) * 1e6;
                               })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
  benchmark::RegisterBenchmark("run/slowest_in_turn_with_all_given",
                               [](benchmark::State& s) { runsInTurn(s, slowestOfSets()); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
  benchmark::RegisterBenchmark("run/all_given_in_turn_with_floor",
                               [](benchmark::State& s) { floorInTurn(s, false); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
  benchmark::RegisterBenchmark("run/all_given_replacing_in_turn_with_floor",
                               [](benchmark::State& s) { floorInTurn(s, true); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
