// Runs a built executable in a scratch directory under a pseudo-terminal and
// feeds everything it writes to a terminal emulator.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/emulated_terminal.h"

namespace sudoku::test {

// A directory of its own for one run, removed afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // The names of its entries, sorted.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path path_;
};

// "sudotest.txt" of `dir` as a pipe whose bytes come only when the test
// feeds them, so that a key typed before feed() is pending before or while
// the puzzle is read. The test holds the pipe open for its whole life: the
// run's open never waits, and the fed bytes stay in the pipe until the run
// takes them, however late it opens it. An end-of-text mark after them ends
// the data, since the pipe itself never ends.
class PuzzlePipe {
 public:
  explicit PuzzlePipe(const ScratchDir& dir);
  ~PuzzlePipe();
  PuzzlePipe(const PuzzlePipe&) = delete;
  PuzzlePipe& operator=(const PuzzlePipe&) = delete;
  bool ready() const { return fd_ >= 0; }
  // Writes `bytes` and the end-of-text mark.
  void feed(const std::string& bytes);

 private:
  int fd_ = -1;
};

// "sudoopl.txt" (or another file) of `dir` as a pipe that the test opens for
// reading only when it chooses: until then the run's open for writing waits.
class ReadPipe {
 public:
  ReadPipe(const ScratchDir& dir, const std::string& name);
  ~ReadPipe();
  ReadPipe(const ReadPipe&) = delete;
  ReadPipe& operator=(const ReadPipe&) = delete;
  bool ready() const { return made_; }
  // Opens the reading end: the run's open goes on.
  void open();
  // Every byte that waits in the pipe now, without waiting for more.
  std::string drain();

 private:
  std::string path_;
  bool made_ = false;
  int fd_ = -1;
};

struct PtyOptions {
  int rows = 25;
  int columns = 80;
  // Standard output goes to this file of the directory instead of the terminal.
  std::string stdoutFile;
  // Run as uid and gid 65534 without supplementary groups, so that
  // permission bits hold for root too. The run starts a copy of the
  // executable placed where every user may reach it, so the checkout may lie
  // in a folder that only root can enter.
  bool unprivileged = false;
  // When set, the run sees this directory as /dev: in a mount namespace of
  // its own the directory is bound over /dev (see mountNamespaceRefusal).
  // When that cannot be done the run does not start: its exit status is
  // kNoNamespace.
  std::filesystem::path devDir;
  // When this text shows, the signal is sent to the run (0: none).
  std::string signalWhenShown;
  int signal = 0;
  // Typed whenever the key prompt shows and the run is idle; empty: never.
  std::string promptAnswer = "k";
  // Runs in the child just before the exec, to arrange descriptors and
  // signal dispositions as a caller would.
  std::function<void()> inChild;
  // Called after every look at the terminal (at least every 100 ms) with the
  // run's process and the terminal's master side, for keys typed by a test.
  std::function<void(pid_t run, int master, EmulatedTerminal& shown)> onLook;
};

struct PtyRun {
  int exitStatus = -1;  // -1 when the run was ended by a signal
  int endSignal = 0;
  bool answeredPrompt = false;
  bool modesAsBefore = false;  // the terminal's modes at the end are those of the start
  std::string output;          // every byte the terminal received
  std::unique_ptr<EmulatedTerminal> terminal;
};

// Runs `exe` in `dir` under a terminal of the given size. The key prompt is
// answered with a key whenever it shows.
PtyRun runUnderPty(const char* exe, const ScratchDir& dir, const PtyOptions& options = {});

// Runs `exe` in `dir` with no terminal at all: a new session without a
// controlling terminal, standard input from /dev/null, standard output to
// the file `stdoutFile`. Returns the exit status.
int runHeadless(const char* exe, const ScratchDir& dir, const std::string& stdoutFile);

// True once process `pid` has a handler of its own for `signal`: the run's
// watcher is in place and a key typed now is seen by it.
// The value of line `field` (for example "VmRSS:") of /proc/PID/status,
// empty when process `pid` has none.
std::string processStatusField(pid_t pid, const std::string& field);

bool catchesSignal(pid_t pid, int signal);
// How often process `pid` has gone to sleep of its own accord (blocked in a
// call), -1 when there is no such process. A run asleep in a wait that
// counts more than before has woken meanwhile: a signal reached it.
long sleepsOf(pid_t pid);
// True while process `pid` ignores `signal`.
bool ignoresSignal(pid_t pid, int signal);

// The exit status of a run whose mount namespace could not be made.
constexpr int kNoNamespace = 124;
// Why a run cannot see `devDir` as /dev in a mount namespace of its own
// here (for example "Operation not permitted" when not root), or "" when it
// can.
std::string mountNamespaceRefusal(const std::filesystem::path& devDir);

}  // namespace sudoku::test
