// Whole runs at the edges of a real Unix session: standard descriptors
// closed at start, signals ignored at start or sent during a run, waits for
// files and pipes that never end, a standard output that refuses the text,
// and job control under an interactive shell. Every run leaves the terminal
// usable and the solution file either the run's own bytes or untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/case_table.h"
#include "tests/pty_run.h"
#include "tests/run_fixtures.h"
#include "tests/session_harness.h"

namespace sudoku::test {
namespace {

using namespace std::chrono_literals;

struct Exe {
  const char* path;
  const char* name;
  bool first;
};
constexpr Exe kFirst{SUDOKU_EXE, "sudoku", true};
constexpr Exe kSecond{SUDOKU2_EXE, "sudoku2", false};
constexpr Exe kBoth[] = {kFirst, kSecond};

// A run of its own session, with no terminal: standard input from
// /dev/null, standard output and standard error to files of the directory.
void detached(const ScratchDir& dir) {
  ::setsid();
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open((dir.path() / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  const int err = ::open((dir.path() / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  ::dup2(in, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(err, STDERR_FILENO);
}

long residentKilobytes(pid_t pid) {
  const std::string resident = processStatusField(pid, "VmRSS:");
  return resident.empty() ? 0 : std::stol(resident);
}

// A pipe whose buffer is full: a blocking write to `writeEnd` waits until
// somebody reads `readEnd`.
struct FullPipe {
  FullPipe() {
    int ends[2];
    if (::pipe(ends) != 0) {
      return;
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    fillUp(writeEnd);
  }
  ~FullPipe() {
    for (const int fd : {readEnd, writeEnd}) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }
  // Writes filler until the pipe takes no more; the descriptor blocks again
  // afterwards, since the run shares its open file description.
  static std::size_t fillUp(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const std::string filler(4096, 'x');
    std::size_t total = 0;
    for (ssize_t put = 0; (put = ::write(fd, filler.data(), filler.size())) > 0;) {
      total += static_cast<std::size_t>(put);
    }
    for (ssize_t put = 0; (put = ::write(fd, filler.data(), 1)) > 0;) {
      total += static_cast<std::size_t>(put);
    }
    ::fcntl(fd, F_SETFL, flags);
    return total;
  }
  int readEnd = -1;
  int writeEnd = -1;
};

// Everything that can be read from `fd` now, which does not wait.
std::string readAvailable(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  std::string bytes;
  char buffer[4096];
  for (ssize_t got = 0; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::fcntl(fd, F_SETFL, flags);
  return bytes;
}

// ---- Descriptors 0, 1 and 2

TEST(Session, ClosedStandardDescriptorsAreNotTakenByTheRunsFiles) {
  const std::vector<std::pair<const char*, std::vector<int>>> cases = {
      {"standard input", {0}},
      {"standard output", {1}},
      {"standard error", {2}},
      {"all three", {0, 1, 2}},
  };
  for (const Exe& exe : kBoth) {
    for (const auto& [what, closed] : cases) {
      ScratchDir dir;
      dir.write("sudotest.txt", kPuzzle);
      const pid_t pid = startRun(exe.path, dir, [&] {
        detached(dir);
        for (const int fd : closed) {
          ::close(fd);
        }
      });
      const RunEnd end = awaitRun(pid);
      EXPECT_EQ(end.exitStatus, 0) << exe.name << ", " << what << " closed";
      EXPECT_EQ(dir.read("sudoopl.txt"), solutionFileOf(kSolution))
          << exe.name << ", " << what << " closed";
    }
  }
}

// ---- Signals ignored at start

// nohup and the background jobs of a non-interactive shell start a run with
// some signals ignored: they stay ignored, and the run ends normally.
TEST(Session, SignalsIgnoredAtStartStayIgnored) {
  for (const Exe& exe : kBoth) {
    for (const int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGHUP, SIGTERM, SIGPIPE}) {
      const std::string what = std::string(exe.name) + ", " + sigabbrev_np(signal);
      ScratchDir dir;
      PuzzlePipe puzzle(dir);  // holds the run in its read until fed
      ASSERT_TRUE(puzzle.ready());
      const pid_t pid = startRun(exe.path, dir, [&] {
        detached(dir);
        ::signal(signal, SIG_IGN);
      });
      ASSERT_TRUE(waitsInSystemCall(pid)) << what;
      EXPECT_TRUE(ignoresSignal(pid, signal)) << what;
      EXPECT_FALSE(catchesSignal(pid, signal)) << what;
      ::kill(pid, signal);
      std::this_thread::sleep_for(50ms);
      puzzle.feed(kPuzzle);
      const RunEnd end = awaitRun(pid);
      EXPECT_EQ(end.exitStatus, 0) << what;
      EXPECT_EQ(dir.read("sudoopl.txt"), solutionFileOf(kSolution)) << what;
    }
  }
}

// ---- A break in every wait

struct WaitCase {
  const char* what;
  std::function<void(const ScratchDir&)> setUp;
  bool busy = false;            // reads without end instead of sleeping
  bool stdoutFullPipe = false;  // standard output a pipe nobody reads
  bool solutionIsFifo = false;
  // Row 1 of the screen while the run waits.
  const char* heading = "";
};

const std::vector<WaitCase>& waitCases() {
  static const std::vector<WaitCase> cases = {
      {"the puzzle file a FIFO without a writer",
       [](const ScratchDir& dir) { ::mkfifo((dir.path() / "sudotest.txt").c_str(), 0600); }},
      {"the puzzle file a pipe whose writer is slow", nullptr},
      {"the puzzle file without end",
       [](const ScratchDir& dir) {
         std::filesystem::create_symlink("/dev/zero", dir.path() / "sudotest.txt");
       },
       true},
      {"standard output a full pipe",
       [](const ScratchDir& dir) { dir.write("sudotest.txt", kPuzzle); }, false, true},
      {"the solution file a FIFO without a reader",
       [](const ScratchDir& dir) {
         dir.write("sudotest.txt", kPuzzle);
         ::mkfifo((dir.path() / "sudoopl.txt").c_str(), 0600);
       },
       false, false, true, "SUDOKU opgave    :"},
  };
  return cases;
}

// Lays out the files of `wait` in `dir`; a pipe whose writer is slow is
// held open by the returned object.
std::unique_ptr<PuzzlePipe> setUpWait(const WaitCase& wait, const ScratchDir& dir) {
  if (wait.setUp) {
    wait.setUp(dir);
    return nullptr;
  }
  return std::make_unique<PuzzlePipe>(dir);
}

// Ctrl+C ends the first profile's run at once wherever it waits: "*Break*"
// at the cursor and the key prompt when the terminal is standard output,
// status 130, and nothing written to the solution file.
TEST(Session, BreakEndsEveryWaitOfTheFirstProfile) {
  for (const WaitCase& wait : waitCases()) {
    ScratchDir dir;
    const std::unique_ptr<PuzzlePipe> slowWriter = setUpWait(wait, dir);
    FullPipe output;
    PtyOptions options;
    if (wait.stdoutFullPipe) {
      options.inChild = [&output] { ::dup2(output.writeEnd, STDOUT_FILENO); };
    }
    int asleep = 0;
    Clock::time_point handlersAt{};
    Clock::time_point typedAt{};
    long memoryAtStart = 0;  // kB resident
    long memoryAtKey = 0;
    options.onLook = [&](pid_t run, int master, const EmulatedTerminal&) {
      if (typedAt != Clock::time_point{} || !catchesSignal(run, SIGCONT)) {
        return;
      }
      if (handlersAt == Clock::time_point{}) {
        handlersAt = Clock::now();
        memoryAtStart = residentKilobytes(run);
      }
      asleep = processState(run) == 'S' ? asleep + 1 : 0;
      if (asleep >= 3 || (wait.busy && Clock::now() - handlersAt > 300ms)) {
        memoryAtKey = residentKilobytes(run);
        ASSERT_EQ(::write(master, "\x03", 1), 1);
        typedAt = Clock::now();
      }
    };
    PtyRun run = runUnderPty(SUDOKU_EXE, dir, options);
    const auto ended = Clock::now();
    ASSERT_NE(typedAt, Clock::time_point{}) << wait.what << ": the run never waited";
    EXPECT_EQ(run.exitStatus, 130) << wait.what;
    // A bound for liveness only: today's break takes milliseconds.
    EXPECT_LT(ended - typedAt, 2s) << wait.what;
    // A field without end is read in constant memory.
    EXPECT_LT(memoryAtKey - memoryAtStart, 2048) << wait.what;
    if (wait.stdoutFullPipe) {
      EXPECT_FALSE(run.answeredPrompt) << wait.what;
      EXPECT_EQ(readAvailable(output.readEnd).find("*Break*"), std::string::npos);
    } else {
      EXPECT_TRUE(run.terminal->shows("*Break*")) << wait.what;
      EXPECT_TRUE(run.answeredPrompt) << wait.what;
    }
    if (wait.solutionIsFifo) {
      struct stat status {};
      ASSERT_EQ(::stat((dir.path() / "sudoopl.txt").c_str(), &status), 0);
      EXPECT_TRUE(S_ISFIFO(status.st_mode)) << wait.what;
    } else {
      EXPECT_FALSE(dir.exists("sudoopl.txt")) << wait.what;
    }
    expectUsable(run);
  }
}

// After a failure the run is ending, and its report to a pipe that nobody
// reads waits: Ctrl+C gives that wait up, the status stays the failure's and
// the lost report is named on standard error (here the terminal).
TEST(Session, BreakGivesUpTheReportsWaitForAFullPipe) {
  ScratchDir dir;  // no puzzle file: "File not found"
  FullPipe output;
  PtyOptions options;
  options.inChild = [&output] { ::dup2(output.writeEnd, STDOUT_FILENO); };
  int asleep = 0;
  Clock::time_point typedAt{};
  options.onLook = [&](pid_t run, int master, const EmulatedTerminal&) {
    if (typedAt != Clock::time_point{} || !catchesSignal(run, SIGCONT)) {
      return;
    }
    asleep = processState(run) == 'S' ? asleep + 1 : 0;
    if (asleep >= 3) {
      ASSERT_EQ(::write(master, "\x03", 1), 1);
      typedAt = Clock::now();
    }
  };
  PtyRun run = runUnderPty(SUDOKU_EXE, dir, options);
  ASSERT_NE(typedAt, Clock::time_point{}) << "the report never waited";
  EXPECT_LT(Clock::now() - typedAt, 2s);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.terminal->shows("sudoku: standard output: Interrupted system call"));
  EXPECT_TRUE(run.modesAsBefore);
  expectTerminalReset(*run.terminal);
}

// ---- Job control under a shell

std::vector<pid_t> childrenOf(pid_t parent) {
  std::ifstream list("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                     "/children");
  std::vector<pid_t> children;
  for (pid_t child = 0; list >> child;) {
    children.push_back(child);
  }
  return children;
}

// The first child of `parent`, 0 when it has none.
pid_t childOf(pid_t parent) {
  const std::vector<pid_t> children = childrenOf(parent);
  return children.empty() ? 0 : children.front();
}

std::size_t childCount(pid_t parent) {
  return childrenOf(parent).size();
}

// The second profile leaves a break for the next text on the screen, so its
// way out of a wait is Ctrl+Z: the shell's prompt on a restored terminal,
// and `fg` draws the screen again at once, in every wait.
TEST(Session, SecondProfileStopsInEveryWaitAndRedrawsWhenResumed) {
  std::vector<WaitCase> cases;
  for (const WaitCase& wait : waitCases()) {
    if (!wait.stdoutFullPipe) {  // sudoku2 writes nothing to standard output
      cases.push_back(wait);
    }
  }
  forEachCase(cases, [&](const WaitCase& wait) {
    ScratchDir dir;
    const std::unique_ptr<PuzzlePipe> slowWriter = setUpWait(wait, dir);
    ShellSession shell(dir);
    ASSERT_TRUE(shell.started());
    const termios before = shell.modes();
    shell.type(std::string(SUDOKU2_EXE) + "\r");
    pid_t run = 0;
    ASSERT_TRUE(shell.waitFor([&](const EmulatedTerminal&) {
      run = childOf(shell.pid());
      return run > 0 && catchesSignal(run, SIGCONT);
    })) << wait.what;
    if (wait.busy) {
      shell.settle(300ms);
    } else {
      ASSERT_TRUE(waitsInSystemCall(run)) << wait.what;
    }
    shell.settle(100ms);
    // A wait shows the current screen first (a file without end is read,
    // not waited for).
    if (!wait.busy || *wait.heading != 0) {
      EXPECT_EQ(shell.terminal().rowText(1), wait.heading) << wait.what;
      EXPECT_FALSE(shell.terminal().shows("PROMPT$")) << wait.what;
    }

    shell.type("\x1a");
    ASSERT_TRUE(shell.waitFor([](const EmulatedTerminal& shown) {
      return shown.shows("Stopped") && shown.rowText(shown.cursorRow()) == "PROMPT$";
    })) << wait.what;
    EXPECT_EQ(processState(run), 'T') << wait.what;
    EXPECT_TRUE(sameModes(shell.modes(), before)) << wait.what << ": modes not restored";
    EXPECT_TRUE(shell.terminal().cursorVisible()) << wait.what;
    EXPECT_TRUE(shell.terminal().penReset()) << wait.what;

    shell.type("fg\r");
    const auto resumed = Clock::now();
    EXPECT_TRUE(shell.waitFor(
        [&](const EmulatedTerminal& shown) {
          return !shown.shows("Stopped") && !shown.shows("PROMPT$") &&
                 shown.rowText(1) == wait.heading && !shown.cursorVisible();
        },
        2s))
        << wait.what << ": the shell's lines stayed after fg";
    EXPECT_LT(Clock::now() - resumed, 2s) << wait.what;
    EXPECT_NE(processState(run), 'T') << wait.what;
    ::kill(run, SIGKILL);
    EXPECT_FALSE(dir.exists("sudoopl.txt") && !wait.solutionIsFifo) << wait.what;
  });
}

}  // namespace
}  // namespace sudoku::test

namespace sudoku::test {
namespace {

// ---- Standard output that refuses the text

// `sudoku > /dev/full`, or a pipe whose reader is gone while SIGPIPE is
// ignored: the run goes on and writes its solution, then names the fault on
// standard error and fails, unless a failure has set the status already.
TEST(Session, LostStandardOutputIsNamedAndFailsTheRun) {
  struct Case {
    const char* what;
    bool fullDisk;  // else a pipe without a reader
    bool puzzle;
    int status;
    const char* fault;
  };
  const Case cases[] = {
      {"a full disk", true, true, 1, "No space left on device"},
      {"a pipe without a reader", false, true, 1, "Broken pipe"},
      {"a full disk after a failure", true, false, 1, "No space left on device"},
  };
  for (const Exe& exe : kBoth) {
    forEachCase(cases, [&](const Case& c) {
      const std::string what = std::string(exe.name) + ", " + c.what;
      ScratchDir dir;
      if (c.puzzle) {
        dir.write("sudotest.txt", kPuzzle);
      }
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      ::close(ends[0]);
      const pid_t pid = startRun(exe.path, dir, [&] {
        detached(dir);
        if (c.fullDisk) {
          const int full = ::open("/dev/full", O_WRONLY);
          ::dup2(full, STDOUT_FILENO);
        } else {
          ::signal(SIGPIPE, SIG_IGN);
          ::dup2(ends[1], STDOUT_FILENO);
        }
      });
      ::close(ends[1]);
      const RunEnd end = awaitRun(pid);
      if (exe.first) {
        EXPECT_EQ(end.exitStatus, c.status) << what;
        EXPECT_EQ(dir.read("err.txt"), std::string("sudoku: standard output: ") + c.fault + "\n")
            << what;
      } else {
        // The second profile writes nothing to standard output.
        EXPECT_EQ(end.exitStatus, c.puzzle ? 0 : 1) << what;
        EXPECT_EQ(dir.read("err.txt"), "") << what;
      }
      if (c.puzzle) {
        EXPECT_EQ(dir.read("sudoopl.txt"), solutionFileOf(kSolution)) << what;
      }
    });
  }
}

// `sudoku | head -c5` on a terminal, once the reader is gone: SIGPIPE ends
// the run, as it ends the coreutils, and the terminal is left as it was,
// under a shell that does not put the modes back itself (dash). The puzzle
// comes only after the reader (here `true`) has ended, so the run's first
// write meets a pipe without a reader.
TEST(Session, PipeWhoseReaderIsGoneLeavesTheTerminalUsable) {
  ScratchDir dir;
  PuzzlePipe puzzle(dir);
  ASSERT_TRUE(puzzle.ready());
  ShellSession shell(dir);
  ASSERT_TRUE(shell.started());
  const termios before = shell.modes();
  shell.type(std::string(SUDOKU_EXE) + " | true; echo \"EXIT=$?\"\r");
  ASSERT_TRUE(shell.waitFor([&](const EmulatedTerminal&) {
    const pid_t run = childOf(shell.pid());
    return run > 0 && childCount(shell.pid()) == 1 && catchesSignal(run, SIGINT);
  })) << "the run did not start, or the reader did not end";
  puzzle.feed(kPuzzle);
  ASSERT_TRUE(shell.waitForText("EXIT=0"));  // the pipeline's status is the reader's
  EXPECT_TRUE(sameModes(shell.modes(), before)) << "modes not restored";
  EXPECT_FALSE(dir.exists("sudoopl.txt")) << "the run ended before the solution";
  expectTerminalReset(shell.terminal());
}

// ---- A break while the solution file is written

// "sudoopl.txt" is a FIFO whose reader is slow: its pipe is full, so the
// run's first write waits. sudoku holds its 180 bytes in its buffer and
// writes them in one piece at the close, which Ctrl+C then ends: the reader
// gets none of them. sudoku2 writes each cell at once and acts on the break
// at the next text on the screen: the reader gets exactly the first cell.
TEST(Session, BreakWhileTheSolutionFileIsWritten) {
  for (const Exe& exe : kBoth) {
    ScratchDir dir;
    dir.write("sudotest.txt", kPuzzle);
    ReadPipe reader(dir, "sudoopl.txt");
    ASSERT_TRUE(reader.ready());
    reader.open();
    const int filler = ::open((dir.path() / "sudoopl.txt").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    const std::size_t filled = FullPipe::fillUp(filler);
    std::string received;
    int asleep = 0;
    Clock::time_point typedAt{};
    PtyOptions options;
    options.onLook = [&](pid_t run, int master, const EmulatedTerminal& shown) {
      if (typedAt == Clock::time_point{}) {
        asleep = shown.shows("SUDOKU") && processState(run) == 'S' ? asleep + 1 : 0;
        if (asleep >= 3) {
          ASSERT_EQ(::write(master, "\x03", 1), 1);
          typedAt = Clock::now();
        }
      } else if (Clock::now() - typedAt > 200ms) {
        received += reader.drain();  // the slow reader comes at last
      }
    };
    PtyRun run = runUnderPty(exe.path, dir, options);
    ::close(filler);
    received += reader.drain();
    ASSERT_NE(typedAt, Clock::time_point{}) << exe.name << ": the write never waited";
    EXPECT_EQ(run.exitStatus, 130) << exe.name;
    ASSERT_GE(received.size(), filled) << exe.name;
    EXPECT_EQ(received.substr(filled), exe.first ? "" : "1 ") << exe.name;
    EXPECT_EQ(run.terminal->shows("*Break*"), exe.first) << exe.name;
    expectUsable(run);
  }
}

}  // namespace
}  // namespace sudoku::test
