// Whole runs ended by a signal at an exact system call, placed there by
// strace's fault injection: the solution file is the old one or the run's
// whole new one, never anything else, and no new file is left beside it.
// Runs at once in one folder never mix their grids, a key that comes once
// the run has ended changes nothing, and a signal just after the end's
// bytes adds no second restore to them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/executables.h"
#include "tests/pty_run.h"
#include "tests/run_fixtures.h"
#include "tests/session_harness.h"
#include "tests/strace_run.h"
#include "tests/test_puzzles.h"

namespace sudoku::test {
namespace {

const std::string kOldBytes = "the old solution file\r\n";

// How often a whole run of `exe` makes `call`, over an old solution file
// when `oldFile`.
int callsOfARun(const char* exe, const std::string& call, bool oldFile) {
  ScratchDir dir;
  dir.write("sudotest.txt", kPuzzle);
  if (oldFile) {
    dir.write("sudoopl.txt", kOldBytes);
  }
  const std::string log = (dir.path() / "calls.log").string();
  runUnderStrace(exe, dir, {"-o", log, "-e", "trace=" + call});
  return callsIn(log, {call})[0];
}

// Where in a run of `count` calls a signal is placed: the first ten, every
// twentieth, the last thirty, and one past the end (no signal at all). A run
// makes hundreds of writes to the screen before the one of its buffered
// file at the close; the last thirty hold that one and what follows it.
std::vector<int> placesAmong(int count) {
  std::vector<int> places;
  for (int n = 1; n <= count + 1; ++n) {
    if (n <= 10 || n % 20 == 0 || n > count - 30) {
      places.push_back(n);
    }
  }
  return places;
}

struct InjectionCase {
  const Exe* exe;
  bool oldFile;
  std::string call;
  int n;
  int count;
  const char* signal;
};

// One run with the signal at the case's call: what went wrong, or "".
std::string runWithInjection(const InjectionCase& c) {
  const std::string what = std::string(c.exe->name) + (c.oldFile ? "" : ", no old file") + ", " +
                           c.signal + " at " + c.call + " " + std::to_string(c.n) + " of " +
                           std::to_string(c.count);
  ScratchDir dir;
  dir.write("sudotest.txt", kPuzzle);
  if (c.oldFile) {
    dir.write("sudoopl.txt", kOldBytes);
  }
  const std::string inject =
      "inject=" + c.call + ":signal=" + c.signal + ":when=" + std::to_string(c.n);
  const RunEnd end =
      runUnderStrace(c.exe->path, dir, {"-o", "/dev/null", "-e", "trace=" + c.call, "-e", inject});
  if (!end.ended) {
    return what + ": the run did not end";
  }
  // A normal end, a break, or the signal itself (also a Ctrl+C that comes
  // before the run has its handlers).
  const bool endedAsExpected = end.exitStatus == 0 || end.exitStatus == 130 ||
                               end.endSignal == SIGTERM || end.endSignal == SIGINT;
  if (!endedAsExpected) {
    return what + ": status " + std::to_string(end.exitStatus) + ", signal " +
           std::to_string(end.endSignal);
  }
  const bool made = dir.exists("sudoopl.txt");
  const std::string bytes = dir.read("sudoopl.txt");
  const bool whole = made && bytes == solutionFileOf(kSolution);
  if (!whole && (c.oldFile ? bytes != kOldBytes : made)) {
    return what + ": sudoopl.txt holds " + std::to_string(bytes.size()) + " bytes of neither";
  }
  if (end.exitStatus == 0 && !whole) {
    return what + ": a run that ended normally left the old file";
  }
  // The end is the rename: a break that comes once the new file is in
  // place changes nothing.
  if (end.exitStatus == 130 && whole) {
    return what + ": a break after the new file was in place";
  }
  const std::vector<std::string> expectedNames =
      made ? std::vector<std::string>{"sudoopl.txt", "sudotest.txt"}
           : std::vector<std::string>{"sudotest.txt"};
  if (dir.names() != expectedNames) {
    return what + ": a new file was left behind";
  }
  return "";
}

// The n-th call of every kind that touches the solution file, each ended by
// SIGTERM (the handler's end) and by Ctrl+C (the run's own break), over an
// old file and where the name holds nothing (renamed by renameat2 then):
// no file, or the whole new one. Four runs go at once, as the machine is
// shared.
TEST(InjectedSignal, SolutionFileIsTheOldOneOrTheWholeNewOne) {
  if (const std::string refusal = straceRefusal(); !refusal.empty()) {
    GTEST_SKIP() << refusal;
  }
  std::vector<InjectionCase> cases;
  for (const Exe& exe : kBoth) {
    for (const bool oldFile : {true, false}) {
      for (const char* call :
           {"openat", "write", "ftruncate", "fsync", "close", oldFile ? "renameat" : "renameat2"}) {
        const int count = callsOfARun(exe.path, call, oldFile);
        for (const int n : placesAmong(count)) {
          for (const char* signal : {"SIGTERM", "SIGINT"}) {
            cases.push_back(InjectionCase{&exe, oldFile, call, n, count, signal});
          }
        }
      }
    }
  }
  std::vector<std::string> faults(cases.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < cases.size(); i = next++) {
        faults[i] = runWithInjection(cases[i]);
      }
    });
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  for (const std::string& fault : faults) {
    EXPECT_EQ(fault, "");
  }
}

// sudoku and sudoku2 at once in one folder, on a puzzle whose two files
// differ (the first given is written as "%1E+10 " by one and in full by the
// other): the file is always one run's whole bytes.
TEST(InjectedSignal, TwoRunsAtOnceLeaveOneRunsWholeFile) {
  std::string puzzle = kPuzzle;
  puzzle.replace(0, 1, "10000000000");
  std::string bytesOf[2];
  for (int i = 0; i < 2; ++i) {
    ScratchDir dir;
    dir.write("sudotest.txt", puzzle);
    const RunEnd end = awaitRun(startRun(kBoth[i].path, dir, detachedInChild));
    ASSERT_EQ(end.exitStatus, 0) << kBoth[i].name;
    bytesOf[i] = dir.read("sudoopl.txt");
  }
  ASSERT_NE(bytesOf[0], bytesOf[1]);
  ScratchDir dir;
  dir.write("sudotest.txt", puzzle);
  const std::vector<std::string> expectedNames = {"sudoopl.txt", "sudotest.txt"};
  auto statusOf = [](pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const int pairs = kSanitized ? 100 : 300;
  int mixed = 0;
  for (int pair = 0; pair < pairs; ++pair) {
    const pid_t first = startRun(kBoth[0].path, dir, detachedInChild);
    const pid_t second = startRun(kBoth[1].path, dir, detachedInChild);
    ASSERT_EQ(statusOf(first), 0) << "pair " << pair;
    ASSERT_EQ(statusOf(second), 0) << "pair " << pair;
    const std::string bytes = dir.read("sudoopl.txt");
    mixed += bytes == bytesOf[0] || bytes == bytesOf[1] ? 0 : 1;
    ASSERT_EQ(dir.names(), expectedNames) << "pair " << pair;
  }
  EXPECT_EQ(mixed, 0) << "of " << pairs << " pairs";
}

// Ctrl+C or Ctrl+\ that comes once the solution file is in place (at the
// rename, which holds every signal back until it is done: renameat over an
// old file, renameat2 where the name held nothing) or once the run has set
// its handlers back (at the removal of its wake-up timer, the last step of
// that): the run ends as it had ended, with status 0, not as a break.
TEST(InjectedSignal, LateKeyChangesNothing) {
  if (const std::string refusal = straceRefusal(); !refusal.empty()) {
    GTEST_SKIP() << refusal;
  }
  struct Place {
    const char* call;
    bool oldFile;
  };
  const Place places[] = {{"renameat", true}, {"renameat2", false}, {"timer_delete", true}};
  for (const Exe& exe : kBoth) {
    for (const auto& [call, oldFile] : places) {
      for (const char* signal : {"SIGINT", "SIGQUIT"}) {
        const std::string what = std::string(exe.name) + ", " + signal + " at " + call;
        ScratchDir dir;
        dir.write("sudotest.txt", kPuzzle);
        if (oldFile) {
          dir.write("sudoopl.txt", kOldBytes);
        }
        const RunEnd end =
            runUnderStrace(exe.path, dir,
                           {"-o", "/dev/null", "-e", std::string("trace=") + call, "-e",
                            std::string("inject=") + call + ":signal=" + signal});
        EXPECT_EQ(end.endSignal, 0) << what;
        EXPECT_EQ(end.exitStatus, 0) << what;
        EXPECT_EQ(dir.read("sudoopl.txt"), solutionFileOf(kSolution)) << what;
      }
    }
  }
}

// A run on the test's terminal under strace with `straceArguments`.
PtyRun runOnTerminalUnderStrace(const char* exe, const ScratchDir& dir,
                                const std::vector<std::string>& straceArguments) {
  std::vector<std::string> words = straceWords(exe, straceArguments);
  std::vector<char*> argv = argvOf(words);
  const std::string folder = dir.path().string();
  PtyOptions options;
  options.inChild = [&] {
    if (::chdir(folder.c_str()) == 0) {
      ::execv(argv[0], argv.data());
    }
    ::_exit(127);
  };
  return runUnderPty(exe, dir, options);
}

// SIGTERM at the run's last ioctl, where the terminal gets its modes back
// after the end's bytes went out: the restore adds no second copy of those
// bytes (on the last row its line feed would scroll the screen once more).
TEST(InjectedSignal, SignalAfterTheEndsBytesWritesNoSecondRestore) {
  if (const std::string refusal = straceRefusal(); !refusal.empty()) {
    GTEST_SKIP() << refusal;
  }
  for (const Exe& exe : kBoth) {
    ScratchDir counted;
    counted.write("sudotest.txt", kPuzzle);
    const std::string log = (counted.path() / "calls.log").string();
    runOnTerminalUnderStrace(exe.path, counted, {"-o", log, "-e", "trace=ioctl"});
    std::ifstream in(log);
    int ioctls = 0;
    for (std::string line; std::getline(in, line);) {
      ioctls += line.rfind("ioctl(", 0) == 0 ? 1 : 0;
    }
    ASSERT_GT(ioctls, 0) << exe.name;
    ScratchDir dir;
    dir.write("sudotest.txt", kPuzzle);
    const PtyRun run =
        runOnTerminalUnderStrace(exe.path, dir,
                                 {"-o", "/dev/null", "-e", "trace=ioctl", "-e",
                                  "inject=ioctl:signal=SIGTERM:when=" + std::to_string(ioctls)});
    EXPECT_EQ(run.endSignal, SIGTERM) << exe.name;
    std::size_t cursorShown = 0;
    for (std::size_t at = 0; (at = run.output.find("\x1b[?25h", at)) != std::string::npos; ++at) {
      ++cursorShown;
    }
    EXPECT_EQ(cursorShown, 1u) << exe.name << ": the end's bytes went out twice";
    EXPECT_EQ(run.output.find('\x18'), std::string::npos) << exe.name;
    EXPECT_TRUE(run.modesAsBefore) << exe.name;
  }
}

}  // namespace
}  // namespace sudoku::test
