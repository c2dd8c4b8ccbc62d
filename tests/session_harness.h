// Real sessions for whole runs: an interactive shell on a pseudo-terminal
// read through the terminal emulator, runs started with descriptors and
// signal dispositions set up as a caller would leave them, and looks at a
// running process from outside (/proc).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "tests/emulated_terminal.h"
#include "tests/pty_run.h"

namespace sudoku::test {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The line of /proc/PID/stat, empty when there is no process `pid` (also
// when it is reaped while the line is read).
std::string processStat(pid_t pid);

// The one-letter state of process `pid` in /proc (R, S, T, Z, ...), or 0.
char processState(pid_t pid);

// True once process `pid` has installed its handlers (it catches SIGCONT,
// which every run does) and has been asleep in a system call for a while:
// it waits for a file, a pipe or a key.
bool waitsInSystemCall(pid_t pid, milliseconds limit = milliseconds(5000));

// A process of our own that runs `exe` in `dir`; `setUp` runs in the child
// just before the exec, to arrange descriptors and dispositions.
pid_t startRun(const char* exe, const ScratchDir& dir, const std::function<void()>& setUp);

struct RunEnd {
  int exitStatus = -1;  // -1 when ended by a signal or not at all
  int endSignal = 0;
  bool ended = false;
};

// Waits up to `limit` for `pid` to end; kills it when it does not.
RunEnd awaitRun(pid_t pid, milliseconds limit = milliseconds(20000));

// An interactive shell (sh -i, or `shell` -i) with job control on a
// pseudo-terminal of its own, in directory `dir`, its output fed to a
// terminal emulator. Its prompt is "PROMPT$ ".
class ShellSession {
 public:
  explicit ShellSession(const ScratchDir& dir, int rows = 25, int columns = 80,
                        const char* shell = "/bin/sh");
  ~ShellSession();
  ShellSession(const ShellSession&) = delete;
  ShellSession& operator=(const ShellSession&) = delete;

  bool started() const { return shell_ > 0; }
  pid_t pid() const { return shell_; }
  // Types `keys` as a user would.
  void type(const std::string& keys);
  // The window takes a new size, as a user drags it: the terminal's size
  // changes and its foreground job gets SIGWINCH.
  void resize(int rows, int columns);
  // Reads the terminal until `condition` holds or `limit` passes.
  bool waitFor(const std::function<bool(const EmulatedTerminal&)>& condition,
               milliseconds limit = milliseconds(10000));
  bool waitForText(const std::string& text, milliseconds limit = milliseconds(10000));
  // Reads what comes for `time`.
  void settle(milliseconds time);
  // The number of rows that start with the prompt.
  int promptCount() const;
  // Types a command line and waits for the next prompt after it.
  bool runCommand(const std::string& line, milliseconds limit = milliseconds(10000));

  const EmulatedTerminal& terminal() const { return *terminal_; }
  EmulatedTerminal& terminal() { return *terminal_; }
  // The terminal's modes as the programs on it see them.
  termios modes() const;
  // Everything the terminal received since the session began.
  const std::string& output() const { return output_; }

 private:
  void pump(milliseconds wait);

  int master_ = -1;
  pid_t shell_ = -1;
  std::unique_ptr<EmulatedTerminal> terminal_;
  std::string output_;
};

inline constexpr const char* kShellPrompt = "PROMPT$ ";

// Whether the terminal's modes that matter to a user are the same.
bool sameModes(const termios& a, const termios& b);

}  // namespace sudoku::test
