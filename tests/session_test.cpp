// Whole runs at the edges of a real Unix session: standard descriptors
// closed at start, signals ignored at start or sent during a run, waits for
// files and pipes that never end, a standard output that refuses the text,
// and job control under an interactive shell. Every run leaves the terminal
// usable and the solution file either the run's own bytes or untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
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
    for (const auto& [what, closedFds] : cases) {
      // A named copy: lambdas capture no structured binding before clang 16.
      const auto& closed = closedFds;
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
// some signals ignored: they stay ignored, and the run ends normally. The
// wake-up signal of the run's waits (SIGALRM) is caught even then, but one
// sent from outside still ends nothing.
TEST(Session, SignalsIgnoredAtStartStayIgnored) {
  for (const Exe& exe : kBoth) {
    for (const int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGHUP, SIGTERM, SIGPIPE, SIGUSR1, SIGXCPU,
                             SIGRTMIN, SIGALRM}) {
      const std::string what = std::string(exe.name) + ", " + strsignal(signal);
      ScratchDir dir;
      PuzzlePipe puzzle(dir);  // holds the run in its read until fed
      ASSERT_TRUE(puzzle.ready());
      const pid_t pid = startRun(exe.path, dir, [&] {
        detached(dir);
        ::signal(signal, SIG_IGN);
      });
      ASSERT_TRUE(waitsInSystemCall(pid)) << what;
      if (signal != SIGALRM) {
        EXPECT_TRUE(ignoresSignal(pid, signal)) << what;
        EXPECT_FALSE(catchesSignal(pid, signal)) << what;
      }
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
      // A busy run on a loaded machine may draw later than the settling.
      shell.waitFor([&](const EmulatedTerminal& shown) { return shown.rowText(1) == wait.heading; },
                    2s);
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

// ---- The shell's line and the window

// The executable as `./NAME` in `dir`, so that command lines stay short.
std::string linkExe(const ScratchDir& dir, const Exe& exe) {
  std::filesystem::create_symlink(exe.path, dir.path() / exe.name);
  return std::string("./") + exe.name;
}

// ---- Background jobs

// The pid of the shell's job once it has installed its handlers, 0 when it
// does not come.
pid_t jobOf(ShellSession& shell) {
  pid_t run = 0;
  shell.waitFor([&](const EmulatedTerminal&) {
    run = childOf(shell.pid());
    return run > 0 && catchesSignal(run, SIGCONT);
  });
  return run > 0 && catchesSignal(run, SIGCONT) ? run : 0;
}

// A run started with `&` never stops for the terminal, waiting for its
// puzzle or running to its end, and changes no mode of the terminal. With
// standard output elsewhere it runs as with no terminal at all; with
// standard output the terminal it draws there, as any background job
// writes. Brought to the foreground by `fg` it carries on as it started:
// it leaves the modes as the shell has them and reads no key, so that a
// failure's key prompt does not wait.
TEST(Session, BackgroundJobNeverStopsForTheTerminal) {
  struct Case {
    const char* what;
    Exe exe;
    const char* before;  // typed before the command
    const char* after;   // typed after it, before the "&"
    bool bringForward;   // `fg` while it waits for its puzzle
    bool fails;          // the puzzle has an 82nd number
    const char* shown;   // what the terminal shows at the end; nullptr: nothing of the run
  };
  const Case cases[] = {
      {"sudoku, its streams elsewhere", kFirst, "", " </dev/null >/dev/null 2>&1", false, false,
       nullptr},
      {"sudoku2, its streams elsewhere", kSecond, "", " </dev/null >/dev/null 2>&1", false, false,
       nullptr},
      {"sudoku, under nohup", kFirst, "nohup ", " >out.txt 2>err.txt", false, false, nullptr},
      {"sudoku2, under nohup", kSecond, "nohup ", " >out.txt 2>err.txt", false, false, nullptr},
      {"sudoku, standard output the terminal", kFirst, "", "", false, false, "SUDOKU oplossing :"},
      {"sudoku2, standard output the terminal", kSecond, "", "", false, false,
       "SUDOKU oplossing :"},
      {"sudoku, brought forward, then a failure", kFirst, "", "", true, true,
       "Hit any key to return to system"},
  };
  forEachCase(cases, [&](const Case& c) {
    ScratchDir dir;
    PuzzlePipe puzzle(dir);
    ASSERT_TRUE(puzzle.ready());
    const std::string command = linkExe(dir, c.exe);
    ShellSession shell(dir);
    ASSERT_TRUE(shell.started());
    const termios before = shell.modes();
    ASSERT_TRUE(shell.runCommand(c.before + command + c.after + " &"));
    const pid_t run = jobOf(shell);
    ASSERT_GT(run, 0);
    ASSERT_TRUE(waitsInSystemCall(run)) << "state " << processState(run);
    EXPECT_TRUE(sameModes(shell.modes(), before)) << "modes changed";
    if (c.bringForward) {
      shell.type("fg\r");
      ASSERT_TRUE(shell.waitFor([&](const EmulatedTerminal&) {
        return shell.output().find("fg\r\n") != std::string::npos;
      }));
      ASSERT_TRUE(waitsInSystemCall(run));
      EXPECT_TRUE(sameModes(shell.modes(), before)) << "modes changed after fg";
    }
    puzzle.feed(c.fails ? kPuzzle + "0\r\n" : kPuzzle);
    EXPECT_TRUE(shell.waitFor([&](const EmulatedTerminal&) {
      const char state = processState(run);
      return state == 0 || state == 'Z';
    })) << "the run waits";
    ASSERT_TRUE(
        shell.runCommand(c.bringForward ? "echo \"EXIT=$?\"" : "wait $!; echo \"EXIT=$?\""));
    EXPECT_TRUE(shell.waitForText(c.fails ? "EXIT=1" : "EXIT=0"));
    if (c.fails) {
      EXPECT_FALSE(dir.exists("sudoopl.txt"));
    } else {
      EXPECT_EQ(dir.read("sudoopl.txt"), solutionFileOf(kSolution));
    }
    const bool draws = c.shown != nullptr;
    EXPECT_EQ(shell.terminal().shows(draws ? c.shown : "SUDOKU oplossing :"), draws);
    EXPECT_EQ(shell.output().find("\x1b[?25l") != std::string::npos, draws);
    if (std::string(c.before) == "nohup ") {
      EXPECT_EQ(dir.read("out.txt").find("SUDOKU oplossing :\r\n") != std::string::npos,
                c.exe.first);
    }
    EXPECT_TRUE(sameModes(shell.modes(), before));
    expectTerminalReset(shell.terminal());
  });
}

// The wait status of process `pid` while it is a zombie, -1 otherwise.
int zombieStatus(pid_t pid) {
  const std::string text = processStat(pid);
  const auto close = text.rfind(')');
  if (close == std::string::npos) {
    return -1;
  }
  std::istringstream fields(text.substr(close + 2));
  std::vector<std::string> values;
  for (std::string value; fields >> value;) {
    values.push_back(value);
  }
  // Field 3 is the state, field 52 the exit code.
  return values.size() > 49 && values[0] == "Z" ? std::stoi(values[49]) : -1;
}

// A stopped job (sudoku2 by Ctrl+Z, sudoku by SIGSTOP) and then `kill %1`
// in bash, which sends SIGTERM and SIGCONT: the run ends at once by SIGTERM
// and writes nothing more to the terminal, which the shell has now.
TEST(Session, StoppedJobEndsAtOnceByOneKill) {
  if (::access("/bin/bash", X_OK) != 0) {
    GTEST_SKIP() << "no /bin/bash";
  }
  for (const Exe& exe : kBoth) {
    ScratchDir dir;
    PuzzlePipe puzzle(dir);
    ASSERT_TRUE(puzzle.ready());
    const std::string command = linkExe(dir, exe);
    ShellSession shell(dir, 25, 80, "/bin/bash");
    ASSERT_TRUE(shell.started());
    const termios before = shell.modes();
    shell.type(command + "\r");
    const pid_t run = jobOf(shell);
    ASSERT_GT(run, 0) << exe.name;
    ASSERT_TRUE(waitsInSystemCall(run)) << exe.name;
    if (exe.first) {
      ::kill(run, SIGSTOP);  // its Ctrl+Z is the pause key
    } else {
      shell.type("\x1a");
    }
    ASSERT_TRUE(shell.waitFor([](const EmulatedTerminal& shown) {
      return shown.shows("Stopped") && shown.rowText(shown.cursorRow()) == "PROMPT$";
    })) << exe.name;
    ASSERT_EQ(processState(run), 'T') << exe.name;
    const std::size_t from = shell.output().size();
    const auto killed = Clock::now();
    ASSERT_TRUE(shell.runCommand("kill %1")) << exe.name;
    EXPECT_TRUE(shell.waitFor(
        [&](const EmulatedTerminal&) {
          const char state = processState(run);
          return state == 0 || state == 'Z';
        },
        2s))
        << exe.name << ": state " << processState(run);
    EXPECT_LT(Clock::now() - killed, 2s) << exe.name;
    // How it ended: from the process while the shell has not reaped it yet,
    // else from the shell.
    const int status = zombieStatus(run);
    if (status >= 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << exe.name << ": " << status;
    } else {
      ASSERT_TRUE(shell.runCommand("jobs; echo done")) << exe.name;
      EXPECT_TRUE(shell.terminal().shows("Terminated")) << exe.name << ": not ended by SIGTERM";
    }
    EXPECT_FALSE(shell.terminal().shows("tty output")) << exe.name;
    const std::string after = shell.output().substr(from);
    EXPECT_EQ(after.find('\x18'), std::string::npos) << exe.name << ": the run wrote on";
    EXPECT_EQ(after.find("\x1b[?25"), std::string::npos) << exe.name << ": the run wrote on";
    EXPECT_TRUE(sameModes(shell.modes(), before)) << exe.name;
    EXPECT_FALSE(dir.exists("sudoopl.txt")) << exe.name;
  }
}

// A run ended by SIGTERM while it reads a puzzle file without end has drawn
// nothing: it moves no cursor, so the shell's lines stay and its next line
// comes below the command.
TEST(Session, RunEndedBeforeItDrewLeavesTheShellsLinesAlone) {
  for (const Exe& exe : kBoth) {
    ScratchDir dir;
    std::filesystem::create_symlink("/dev/zero", dir.path() / "sudotest.txt");
    const std::string command = linkExe(dir, exe);
    ShellSession shell(dir);
    ASSERT_TRUE(shell.started());
    const termios before = shell.modes();
    ASSERT_TRUE(shell.runCommand("echo one; echo two"));
    shell.type(command + "; echo \"EXIT=$?\"\r");
    pid_t run = 0;
    ASSERT_TRUE(shell.waitFor([&](const EmulatedTerminal&) {
      run = childOf(shell.pid());
      return run > 0 && catchesSignal(run, SIGCONT);
    })) << exe.name;
    shell.settle(200ms);
    ::kill(run, SIGTERM);
    ASSERT_TRUE(shell.waitForText("EXIT=143")) << exe.name;
    const EmulatedTerminal& term = shell.terminal();
    EXPECT_EQ(term.rowText(2), "one") << exe.name;
    EXPECT_EQ(term.rowText(3), "two") << exe.name;
    EXPECT_EQ(term.rowText(4), kShellPrompt + command + "; echo \"EXIT=$?\"") << exe.name;
    int exitRow = 0;
    for (int row = 1; row <= term.rows(); ++row) {
      exitRow = term.rowText(row) == "EXIT=143" ? row : exitRow;
    }
    EXPECT_GT(exitRow, 4) << exe.name << ": the status was written over the shell's lines";
    EXPECT_EQ(shell.output().find("\x1b[?25l"), std::string::npos) << exe.name;
    EXPECT_TRUE(sameModes(shell.modes(), before)) << exe.name;
    expectTerminalReset(shell.terminal());
  }
}

// `sudoku | head -3`: the reader's three lines stand where the shell left
// its cursor, and the run, which showed nothing on the terminal, leaves the
// cursor after them for the shell's next line.
TEST(Session, ShellsLineComesAfterThePipesReader) {
  ScratchDir dir;
  dir.write("sudotest.txt", kPuzzle);
  const std::string command = linkExe(dir, kFirst);
  ShellSession shell(dir);
  ASSERT_TRUE(shell.started());
  const termios before = shell.modes();
  ASSERT_TRUE(shell.runCommand(command + " | head -3; echo \"EXIT=$?\""));
  ASSERT_TRUE(shell.waitForText("EXIT=0"));
  const EmulatedTerminal& term = shell.terminal();
  int exitRow = 0;
  for (int row = 1; row <= term.rows(); ++row) {
    exitRow = term.rowText(row) == "EXIT=0" ? row : exitRow;
  }
  ASSERT_GT(exitRow, 3);
  EXPECT_EQ(term.rowText(exitRow - 3), "SUDOKU opgave    :");
  EXPECT_EQ(term.rowText(exitRow - 2), "");
  EXPECT_EQ(term.rowText(exitRow - 1), "0  0  3  9  0  0  5  0  2");
  EXPECT_TRUE(sameModes(shell.modes(), before));
  expectTerminalReset(shell.terminal());
}

// The run owns the whole window: its clear-screen clears all of it, and every
// new size clears and draws all of it again, also where the terminal brought
// back old text of its own after the resize (as tmux does from its history).
// The run waits with the puzzle view and its wait message shown, for a
// solution file that is a FIFO whose reader comes only after the resizes.
TEST(Session, WindowHoldsOnlyTheRunThroughResizes) {
  ScratchDir dir;
  dir.write("sudotest.txt", kPuzzle);
  ReadPipe reader(dir, "sudoopl.txt");
  ASSERT_TRUE(reader.ready());
  const std::string command = linkExe(dir, kFirst);
  ShellSession shell(dir, 30, 100);
  ASSERT_TRUE(shell.started());
  const termios before = shell.modes();
  ASSERT_TRUE(shell.runCommand("i=0; while [ $i -lt 30 ]; do printf '%0100d' 0; i=$((i+1)); done"));
  const auto onlyTheRun = [](const EmulatedTerminal& term, int rows) {
    for (int row = 1; row <= rows; ++row) {
      const std::string text = term.rowText(row);
      if (row > 25 ? !text.empty() : text.size() > 80 || text.find("old") != std::string::npos) {
        return false;
      }
    }
    return term.rowText(1) == "SUDOKU opgave    :" && term.rowText(23) == "Ogenblik aub..." &&
           term.rowText(24).empty();
  };
  shell.type(command + "\r");
  ASSERT_TRUE(shell.waitFor([&](const EmulatedTerminal& term) { return onlyTheRun(term, 30); }))
      << "the text from before the run stays beside the screen";
  ASSERT_TRUE(waitsInSystemCall(childOf(shell.pid())));
  for (const auto& [height, columns] : {std::pair{40, 120}, {25, 80}, {40, 120}}) {
    const int rows = height;  // lambdas capture no structured binding before clang 16
    const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    shell.resize(rows, columns);
    // Old text that the terminal itself shows again, right and below.
    shell.terminal().feed(
        "\x1b"
        "7\x1b[1;90Hold\x1b[" +
        std::to_string(rows) +
        ";1HOgenblik aub... old\x1b"
        "8");
    EXPECT_TRUE(shell.waitFor([&](const EmulatedTerminal& term) { return onlyTheRun(term, rows); }))
        << size << ": old text stays after the resize";
  }
  reader.open();
  ASSERT_TRUE(shell.waitFor([&](const EmulatedTerminal& term) {
    return term.rowText(1) == "SUDOKU oplossing :" && term.shows("PROMPT$");
  }));
  EXPECT_EQ(reader.drain(), solutionFileOf(kSolution));
  EXPECT_EQ(shell.terminal().rowText(12), "PROMPT$");
  EXPECT_TRUE(sameModes(shell.modes(), before));
  expectTerminalReset(shell.terminal());
}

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
        // The second profile writes nothing to standard output; with no
        // screen, its failure report is a line on standard error.
        EXPECT_EQ(end.exitStatus, c.puzzle ? 0 : 1) << what;
        EXPECT_EQ(dir.read("err.txt"), c.puzzle ? "" : "Error 53 at pgm-ctr: 318\n") << what;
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
    long sleepsAtKey = 0;
    Clock::time_point typedAt{};
    PtyOptions options;
    options.onLook = [&](pid_t run, int master, const EmulatedTerminal& shown) {
      if (typedAt == Clock::time_point{}) {
        asleep = shown.shows("SUDOKU") && processState(run) == 'S' ? asleep + 1 : 0;
        if (asleep >= 3) {
          sleepsAtKey = sleepsOf(run);
          ASSERT_EQ(::write(master, "\x03", 1), 1);
          typedAt = Clock::now();
        }
      } else if (sleepsOf(run) > sleepsAtKey) {
        // The slow reader comes at last, once the key has woken the run and
        // its break is recorded.
        received += reader.drain();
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
