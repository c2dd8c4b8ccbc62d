/*
 * Starts child processes, follows them to their end and drives an interactive shell on a
 * pseudo-terminal. The free functions poll with a deadline on the steady clock: a run from
 * startRun goes to awaitRun, which also reaps it, while waitsInSystemCall looks at it through
 * /proc. In ShellSession nothing reads in the background: output arrives through pump, called by
 * the waiting and settling methods, which hands the same bytes to the raw log and to the emulator.
 * Screen and log therefore stand still between those calls.
 */
#include "tests/session_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <sstream>
#include <string_view>
#include <thread>

namespace sudoku::test {

std::string processStat(pid_t pid) {
  // Read with read(2), not a stream: the process may be reaped between the
  // open and the read, and then the read fails with ESRCH, which a file
  // stream's buffer reports by throwing.
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return "";
  }
  std::string text;
  char buffer[1024];
  ssize_t got = 0;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  // A failed read discards what was already gathered, so callers see a whole text or nothing.
  return got < 0 ? "" : text;
}

char processState(pid_t pid) {
  const std::string text = processStat(pid);
  // The name in parentheses may hold blanks: the state follows the last ')'.
  const auto close = text.rfind(')');
  // In "12 (a b) S" the last ')' is at index 7 and the state at index 9. An empty text has no ')'
  // and gives 0.
  if (close == std::string::npos || close + 2 >= text.size()) {
    return 0;
  }
  return text[close + 2];
}

bool waitsInSystemCall(pid_t pid, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  int asleep = 0;
  while (Clock::now() < deadline) {
    // Five samples in a row, 20 ms apart, must agree; one miss starts the count again, so a brief
    // sleep between two pieces of work does not pass for waiting.
    if (catchesSignal(pid, SIGCONT) && processState(pid) == 'S') {
      if (++asleep == 5) {
        return true;
      }
    } else {
      asleep = 0;
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  return false;
}

pid_t startRun(const char* exe, const ScratchDir& dir, const std::function<void()>& setUp) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The directory changes before setUp and the exec, so relative paths in both start from `dir`.
    // Failures leave by _exit, which skips the exit handlers and stream buffers copied from the
    // test process.
    if (::chdir(dir.path().c_str()) != 0) {
      ::_exit(126);
    }
    setUp();
    ::execl(exe, exe, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

RunEnd awaitRun(pid_t pid, milliseconds limit) {
  RunEnd end;
  if (pid <= 0) {
    return end;  // no run (a failed fork): nothing to wait for or to kill
  }
  const auto deadline = Clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      end.ended = true;
      break;
    }
    // An interrupted wait is tried again; another error, such as no such child, returns the
    // defaults with `ended` false.
    if (done < 0 && errno != EINTR) {
      return end;
    }
    // The blocking wait after the kill reaps the child, so no zombie stays. The result keeps its
    // defaults: endSignal is 0 here, not 9, which tells a timeout from a run killed by someone
    // else.
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return end;
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
  if (WIFEXITED(status)) {
    end.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.endSignal = WTERMSIG(status);
  }
  return end;
}

ShellSession::ShellSession(const ScratchDir& dir, int rows, int columns, const char* shell)
    : terminal_(std::make_unique<EmulatedTerminal>(rows, columns)) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  int slave = -1;
  if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    master_ = -1;
    return;
  }
  shell_ = ::fork();
  // The child needs a new session before it can take the slave as its controlling terminal, and
  // job control depends on having one.
  if (shell_ == 0) {
    ::close(master_);
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      ::dup2(slave, fd);
    }
    // A slave numbered 0 to 2 is itself one of the standard descriptors and must stay open.
    if (slave > STDERR_FILENO) {
      ::close(slave);
    }
    // The test process may ignore or block signals; the shell starts clean.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored signals stay ignored across an exec, so they are reset here.
    for (const int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGHUP}) {
      std::signal(signal, SIG_DFL);
    }
    if (::chdir(dir.path().c_str()) != 0) {
      ::_exit(126);
    }
    ::unsetenv("ENV");
    ::setenv("PS1", kShellPrompt, 1);
    ::setenv("TERM", "xterm", 1);
    if (std::string_view(shell).ends_with("bash")) {
      // No start-up files of the user's.
      ::execl(shell, shell, "--norc", "--noprofile", "-i", static_cast<char*>(nullptr));
    }
    ::execl(shell, shell, "-i", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(slave);
  waitForText("PROMPT$");  // rows are read without their trailing blanks
}

ShellSession::~ShellSession() {
  // The guard matters: with shell_ at -1, kill would address all processes the user may signal.
  if (shell_ > 0) {
    // The shell and every job it started end with its session.
    ::kill(-shell_, SIGKILL);
    ::kill(shell_, SIGKILL);
    int status = 0;
    ::waitpid(shell_, &status, 0);
  }
  if (master_ >= 0) {
    ::close(master_);
  }
}

void ShellSession::type(const std::string& keys) {
  if (master_ >= 0 && ::write(master_, keys.data(), keys.size()) < 0) {
    return;
  }
}

// Emulator and pseudo-terminal must agree on the size, or programs would draw for one width and be
// read at another.
void ShellSession::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  terminal_->resize(rows, columns);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

// Does at most one read of up to 4096 bytes, so longer output takes repeated calls.
void ShellSession::pump(milliseconds wait) {
  pollfd p{master_, POLLIN, 0};
  if (master_ < 0 || ::poll(&p, 1, static_cast<int>(wait.count())) <= 0) {
    return;
  }
  char buffer[4096];
  const ssize_t got = ::read(master_, buffer, sizeof buffer);
  if (got > 0) {
    output_.append(buffer, static_cast<std::size_t>(got));
    terminal_->feed(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
}

bool ShellSession::waitFor(const std::function<bool(const EmulatedTerminal&)>& condition,
                           milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // Tested before the deadline, so a condition that already holds succeeds without reading, even
    // with a limit of zero.
    if (condition(*terminal_)) {
      return true;
    }
    if (Clock::now() > deadline) {
      return false;
    }
    pump(milliseconds(20));
  }
}

bool ShellSession::waitForText(const std::string& text, milliseconds limit) {
  return waitFor([&text](const EmulatedTerminal& shown) { return shown.shows(text); }, limit);
}

void ShellSession::settle(milliseconds time) {
  const auto until = Clock::now() + time;
  while (Clock::now() < until) {
    pump(milliseconds(10));
  }
}

int ShellSession::promptCount() const {
  int count = 0;
  for (int row = 1; row <= terminal_->rows(); ++row) {
    if (terminal_->rowText(row).starts_with(kShellPrompt)) {
      ++count;
    }
  }
  return count;
}

bool ShellSession::runCommand(const std::string& line, milliseconds limit) {
  // Takes in late output first, so that `before` lies past the previous prompt.
  settle(milliseconds(50));
  const std::size_t before = output_.size();
  type(line + "\r");
  const std::string prompt = kShellPrompt;
  return waitFor(
      [&](const EmulatedTerminal&) {
        // Searches the raw log, since the screen may still show older prompts. With `before` at 8
        // and "ls" echoed there, the prompt is sought from 10 on. The echo must appear unbroken,
        // or the wait runs to its limit.
        const auto echoed = output_.find(line, before);
        return echoed != std::string::npos &&
               output_.find(prompt, echoed + line.size()) != std::string::npos;
      },
      limit);
}

termios ShellSession::modes() const {
  termios modes{};
  ::tcgetattr(master_, &modes);
  return modes;
}

// Compares the four flag words; control characters and speeds are left out, so modes differing
// just in VMIN count as the same.
bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag;
}

}  // namespace sudoku::test
