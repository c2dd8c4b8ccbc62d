// Whole runs of `sudoku --solve`, process start to exit, against the search
// alone (the sum of each puzzle's best of three, as search_bench takes it,
// and the same for the engine's public call), against qqwing, and at 14 jobs
// against one; `sudoku --generate 10000` on one thread against qqwing's; and
// the peak memory of a run of ten million lines. Every comparison runs its
// two sides in turns, round after round, so that the shared machine's load
// weighs on both alike; each figure is the median of the rounds.
//
//   batch_bench [--rounds N] [--skip-memory | --only-memory]
//               [--skip-generate | --only-generate] [--only-jobs]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_run.h"
#include "program/solve_puzzle.h"
#include "sudoku/engine.h"
#include "tests/test_puzzles.h"

namespace sudoku::bench {
namespace {

namespace fs = std::filesystem;

struct ProcessRun {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of all its threads
  long peakKilobytes = 0;
  int status = -1;
};

// Runs `argv` with standard input from `input` (a file, or a pipe's read end
// when `inputFd` >= 0) and standard output to /dev/null. posix_spawn, not
// fork: this process holds the puzzle sets, and copying its page tables
// would be timed as the child's start.
ProcessRun runProcess(const std::vector<std::string>& argv, const std::string& input,
                      int inputFd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (inputFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) {
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  ProcessRun run;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return run;
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  run.peakKilobytes = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The same through peak_launcher, which forks the run from a small process:
// a run forked or spawned from this one would count this process's memory
// in its peak.
ProcessRun runForPeak(const std::vector<std::string>& argv, int inputFd, const fs::path& scratch) {
  std::vector<std::string> launched = {PEAK_LAUNCHER};
  launched.insert(launched.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (const std::string& a : launched) {
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  const std::string report = (scratch / "peak.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
  posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  ProcessRun run;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ifstream in(report);
    in >> run.peakKilobytes >> run.status;
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The sum of the per-puzzle search times as search_bench takes them: each
// puzzle's best of three.
double searchSeconds(const std::vector<test::Givens>& puzzles) {
  std::vector<PuzzleState> prepared;
  for (const test::Givens& givens : puzzles) {
    prepared.push_back(test::preparedState(Profile::first, givens));
  }
  std::vector<double> best(puzzles.size(), 1e30);
  const StatementCheck checkStatement;
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t i = 0; i < prepared.size(); ++i) {
      PuzzleState state = prepared[i];
      const auto start = std::chrono::steady_clock::now();
      solvePuzzle(state, checkStatement);
      const auto end = std::chrono::steady_clock::now();
      best[i] = std::min(best[i], std::chrono::duration<double>(end - start).count());
    }
  }
  double total = 0;
  for (const double seconds : best) {
    total += seconds;
  }
  return total;
}

// The same sum for the engine's public call, which the batch makes.
double engineSeconds(const std::vector<test::Givens>& puzzles) {
  std::vector<engine::Grid> grids;
  for (const test::Givens& givens : puzzles) {
    engine::Grid cells{};
    for (int i = 0; i < 81; ++i) {
      cells[i] = static_cast<std::uint8_t>(givens[i + 1]);
    }
    grids.push_back(cells);
  }
  std::vector<double> best(grids.size(), 1e30);
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t i = 0; i < grids.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      const engine::Answer answer = engine::firstFilling(grids[i]);
      const auto end = std::chrono::steady_clock::now();
      asm volatile("" : : "r"(&answer) : "memory");
      best[i] = std::min(best[i], std::chrono::duration<double>(end - start).count());
    }
  }
  double total = 0;
  for (const double seconds : best) {
    total += seconds;
  }
  return total;
}

// The first `count` puzzle lines of `path`, written to a scratch file.
std::string firstPuzzles(const std::string& path, std::size_t count, const fs::path& scratch) {
  std::ifstream in(path);
  const fs::path out = scratch / (fs::path(path).stem().string() + "_" + std::to_string(count));
  std::ofstream file(out);
  std::string line;
  for (std::size_t taken = 0; taken < count && std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') {
      file << line << '\n';
      ++taken;
    }
  }
  return out.string();
}

bool onPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string fixed(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

void searchAgainstProcess(const std::string& directory, int rounds) {
  std::printf("\n## sudoku --solve --jobs 1 FILE > /dev/null against the search alone\n\n");
  std::printf(
      "| set | puzzles | search sum ms | engine call sum ms | whole process ms | ratio to search "
      "sum |\n");
  std::printf("| --- | ---: | ---: | ---: | ---: | ---: |\n");
  for (const test::PuzzleSet& set : test::loadAllPuzzleSets(directory)) {
    const std::string path = directory + "/" + set.name + ".txt";
    std::vector<double> search, calls, process, ratio;
    for (int round = 0; round < rounds; ++round) {
      const double s = searchSeconds(set.puzzles);
      calls.push_back(engineSeconds(set.puzzles));
      // The best of three, as each puzzle's search time is.
      double best = 1e30;
      for (int run = 0; run < 3; ++run) {
        best = std::min(
            best, runProcess({SUDOKU_EXE, "--solve", "--jobs", "1", path}, "/dev/null").seconds);
      }
      search.push_back(s);
      process.push_back(best);
      ratio.push_back(best / s);
    }
    std::printf("| %s | %zu | %s | %s | %s | %s |\n", set.name.c_str(), set.puzzles.size(),
                fixed(median(search) * 1e3, 2).c_str(), fixed(median(calls) * 1e3, 2).c_str(),
                fixed(median(process) * 1e3, 2).c_str(), fixed(median(ratio), 2).c_str());
    std::fflush(stdout);
  }
  double empty = 1e30;
  for (int run = 0; run < 3; ++run) {
    empty =
        std::min(empty, runProcess({SUDOKU_EXE, "--solve", "--jobs", "1"}, "/dev/null").seconds);
  }
  std::printf("\nWhole process: the best of three runs. A run on empty input takes %s ms.\n",
              fixed(empty * 1e3, 2).c_str());
}

const char* const kComparedSets[] = {"puzzles2_17_clue", "puzzles5_forum_hardest_1905_11+",
                                     "puzzles7_serg_benchmark"};

void againstQqwing(const std::string& directory, const fs::path& scratch, int rounds) {
  if (!onPath("qqwing")) {
    std::printf("\nqqwing is not installed: its comparison is skipped.\n");
    return;
  }
  const std::string jobs = std::to_string(batch::availableProcessors());
  std::printf(
      "\n## qqwing --solve --one-line < FILE against sudoku --solve FILE, 3,000 puzzles\n\n");
  std::printf(
      "| set | qqwing ms | sudoku --jobs 1 ms | times as fast | sudoku --jobs %s ms | times as "
      "fast |\n",
      jobs.c_str());
  std::printf("| --- | ---: | ---: | ---: | ---: | ---: |\n");
  for (const char* name : kComparedSets) {
    const std::string file = firstPuzzles(directory + "/" + name + ".txt", 3000, scratch);
    std::vector<double> theirs, one, all, ratioOne, ratioAll;
    for (int round = 0; round < rounds; ++round) {
      const ProcessRun q = runProcess({"qqwing", "--solve", "--one-line"}, file);
      const ProcessRun s1 = runProcess({SUDOKU_EXE, "--solve", "--jobs", "1", file}, "/dev/null");
      const ProcessRun sn = runProcess({SUDOKU_EXE, "--solve", "--jobs", jobs, file}, "/dev/null");
      theirs.push_back(q.seconds);
      one.push_back(s1.seconds);
      all.push_back(sn.seconds);
      ratioOne.push_back(q.seconds / s1.seconds);
      ratioAll.push_back(q.seconds / sn.seconds);
    }
    std::printf("| %s | %s | %s | %s | %s | %s |\n", name, fixed(median(theirs) * 1e3, 1).c_str(),
                fixed(median(one) * 1e3, 2).c_str(), fixed(median(ratioOne), 1).c_str(),
                fixed(median(all) * 1e3, 2).c_str(), fixed(median(ratioAll), 1).c_str());
    std::fflush(stdout);
  }
}

// --jobs 14 against --jobs 1, with the processor time of each run: the
// jobs share no data, so a processor time that grows with the jobs is the
// machine's (cores that run slower when many are busy), and 14 times the
// one-job time over the 14-job time is what any 14 threads could reach.
void jobsAgainstOne(const std::string& directory, int rounds) {
  std::printf("\n## sudoku --solve --jobs 14 against --jobs 1 (%u processors here)\n\n",
              batch::availableProcessors());
  std::printf(
      "| set | --jobs 1 ms | --jobs 14 ms | times as fast | processor ms, 1 / 14 jobs | "
      "14 x that ratio |\n");
  std::printf("| --- | ---: | ---: | ---: | ---: | ---: |\n");
  for (const char* name : {kComparedSets[0], kComparedSets[1]}) {
    const std::string path = directory + "/" + name + ".txt";
    std::vector<double> one, fourteen, ratio, cpuOne, cpuFourteen, reach;
    for (int round = 0; round < rounds; ++round) {
      const ProcessRun a = runProcess({SUDOKU_EXE, "--solve", "--jobs", "1", path}, "/dev/null");
      const ProcessRun b = runProcess({SUDOKU_EXE, "--solve", "--jobs", "14", path}, "/dev/null");
      one.push_back(a.seconds);
      fourteen.push_back(b.seconds);
      ratio.push_back(a.seconds / b.seconds);
      cpuOne.push_back(a.cpuSeconds);
      cpuFourteen.push_back(b.cpuSeconds);
      reach.push_back(14 * a.cpuSeconds / b.cpuSeconds);
    }
    std::printf("| %s | %s | %s | %s | %s / %s | %s |\n", name, fixed(median(one) * 1e3, 1).c_str(),
                fixed(median(fourteen) * 1e3, 1).c_str(), fixed(median(ratio), 1).c_str(),
                fixed(median(cpuOne) * 1e3, 1).c_str(), fixed(median(cpuFourteen) * 1e3, 1).c_str(),
                fixed(median(reach), 1).c_str());
    std::fflush(stdout);
  }
}

// `--generate 10000` on one thread against qqwing's, plain and with givens
// symmetric under a half turn (qqwing's --symmetry rotate180).
void generateAgainstQqwing(int rounds) {
  if (!onPath("qqwing")) {
    std::printf("\nqqwing is not installed: the generators' comparison is skipped.\n");
    return;
  }
  std::printf(
      "\n## qqwing --generate 10000 --one-line against sudoku --generate 10000 --jobs 1\n\n");
  std::printf("| puzzles | qqwing s | sudoku s | times as fast |\n| --- | ---: | ---: | ---: |\n");
  struct Kind {
    const char* name;
    std::vector<std::string> qqwing, sudoku;
  };
  const Kind kinds[] = {
      {"plain",
       {"qqwing", "--generate", "10000", "--one-line"},
       {SUDOKU_EXE, "--generate", "10000", "--jobs", "1", "--seed", "1"}},
      {"symmetric",
       {"qqwing", "--generate", "10000", "--one-line", "--symmetry", "rotate180"},
       {SUDOKU_EXE, "--generate", "10000", "--jobs", "1", "--seed", "1", "--symmetric"}},
  };
  for (const Kind& kind : kinds) {
    std::vector<double> theirs, ours, ratio;
    for (int round = 0; round < rounds; ++round) {
      const ProcessRun q = runProcess(kind.qqwing, "/dev/null");
      const ProcessRun s = runProcess(kind.sudoku, "/dev/null");
      theirs.push_back(q.seconds);
      ours.push_back(s.seconds);
      ratio.push_back(q.seconds / s.seconds);
    }
    std::printf("| %s | %s | %s | %s |\n", kind.name, fixed(median(theirs), 2).c_str(),
                fixed(median(ours), 2).c_str(), fixed(median(ratio), 1).c_str());
    std::fflush(stdout);
  }
}

// Ten million lines through a pipe (the 17-clue set over and over), at one
// job, at 14 and at the most jobs: the run's peak memory.
void tenMillionLines(const std::string& directory, const fs::path& scratch) {
  const test::PuzzleSet set = test::loadPuzzleSet(directory + "/puzzles2_17_clue.txt");
  std::string block;
  for (const test::Givens& givens : set.puzzles) {
    for (int i = 1; i <= 81; ++i) {
      block += givens[i] == 0 ? '.' : static_cast<char>('0' + static_cast<int>(givens[i]));
    }
    block += '\n';
  }
  constexpr std::size_t kLines = 10'000'000;
  std::printf("\n## Ten million lines through a pipe (the 17-clue set again and again)\n\n");
  std::printf("| --jobs | seconds | peak MB | status |\n| ---: | ---: | ---: | ---: |\n");
  for (const char* jobs : {"1", "14", "1024"}) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      return;
    }
    std::thread feeder([&] {
      std::size_t lines = 0;
      while (lines < kLines) {
        const std::size_t take = std::min(set.puzzles.size(), kLines - lines);
        const std::size_t bytes = take * 82;
        for (std::size_t done = 0; done < bytes;) {
          const ssize_t wrote = ::write(ends[1], block.data() + done, bytes - done);
          if (wrote <= 0) {
            lines = kLines;
            break;
          }
          done += static_cast<std::size_t>(wrote);
        }
        lines += take;
      }
      ::close(ends[1]);
    });
    const ProcessRun run = runForPeak({SUDOKU_EXE, "--solve", "--jobs", jobs}, ends[0], scratch);
    ::close(ends[0]);
    feeder.join();
    std::printf("| %s | %s | %s | %d |\n", jobs, fixed(run.seconds, 1).c_str(),
                fixed(static_cast<double>(run.peakKilobytes) / 1024, 1).c_str(), run.status);
    std::fflush(stdout);
  }
}

}  // namespace
}  // namespace sudoku::bench

int main(int argc, char** argv) {
  using namespace sudoku::bench;
  int rounds = 5;
  bool memory = true, timing = true, generating = true, onlyJobs = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--skip-memory") {
      memory = false;
    } else if (argument == "--only-memory") {
      timing = generating = false;
    } else if (argument == "--only-generate") {
      timing = memory = false;
    } else if (argument == "--skip-generate") {
      generating = false;
    } else if (argument == "--only-jobs") {
      onlyJobs = true;
      memory = generating = false;
    } else {
      std::fprintf(stderr,
                   "usage: batch_bench [--rounds N] [--skip-memory | --only-memory]"
                   " [--skip-generate | --only-generate] [--only-jobs]\n");
      return 2;
    }
  }
  const auto directory = sudoku::test::puzzleDirectory();
  if (!directory) {
    std::fprintf(stderr, "batch_bench: the public puzzle sets are not there\n");
    return 1;
  }
  const fs::path scratch = fs::temp_directory_path() / ("batch_bench." + std::to_string(getpid()));
  fs::create_directories(scratch);
  std::printf("# batch_bench, %d rounds, medians\n", rounds);
  if (timing && !onlyJobs) {
    searchAgainstProcess(*directory, rounds);
    againstQqwing(*directory, scratch, rounds);
  }
  if (timing) {
    jobsAgainstOne(*directory, rounds);
  }
  if (generating) {
    generateAgainstQqwing(rounds);
  }
  if (memory) {
    tenMillionLines(*directory, scratch);
  }
  fs::remove_all(scratch);
  return 0;
}
