#include "tests/pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

namespace sudoku::test {

namespace {

constexpr auto kRunLimit = std::chrono::seconds(20);
constexpr const char* kPromptText = "Hit any key to return to system";

std::atomic<int> gScratchCount{0};

[[noreturn]] void execIn(const char* exe, const ScratchDir& dir) {
  if (::chdir(dir.path().c_str()) != 0) {
    ::_exit(126);
  }
  ::execl(exe, exe, static_cast<char*>(nullptr));
  ::_exit(127);
}

void collectStatus(pid_t pid, PtyRun& run) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    run.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.endSignal = WTERMSIG(status);
  }
}

}  // namespace

ScratchDir::ScratchDir()
    : path_(
          std::filesystem::temp_directory_path() /
          ("sudoku-screen-" + std::to_string(::getpid()) + "-" + std::to_string(gScratchCount++))) {
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  std::filesystem::permissions(path_, std::filesystem::perms::all);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream(path_ / name, std::ios::binary) << bytes;
}

std::string ScratchDir::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool ScratchDir::exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

PtyRun runUnderPty(const char* exe, const ScratchDir& dir, const PtyOptions& options) {
  PtyRun run;
  run.terminal = std::make_unique<EmulatedTerminal>(options.rows, options.columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    return run;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(master);
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(slave, STDERR_FILENO);
    if (slave > STDERR_FILENO) {
      ::close(slave);
    }
    if (!options.stdoutFile.empty()) {
      const int out =
          ::open((dir.path() / options.stdoutFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      ::dup2(out, STDOUT_FILENO);
      ::close(out);
    }
    if (options.unprivileged && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(125);
    }
    if (options.inChild) {
      options.inChild();
    }
    execIn(exe, dir);
  }
  ::close(slave);
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  bool signalled = false;
  char buffer[4096];
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd p{master, POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready > 0) {
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got <= 0) {
        break;  // EIO: every descriptor of the terminal's other side is closed
      }
      run.output.append(buffer, static_cast<std::size_t>(got));
      run.terminal->feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    if (options.signal != 0 && !signalled && run.terminal->shows(options.signalWhenShown)) {
      signalled = true;
      ::kill(pid, options.signal);
    }
    if (options.onLook) {
      options.onLook(pid, master, *run.terminal);
    }
    // The prompt throws away keys typed before its wait: keep offering one.
    if (!options.promptAnswer.empty() && ready == 0 && run.terminal->shows(kPromptText)) {
      run.answeredPrompt = true;
      if (::write(master, options.promptAnswer.data(), options.promptAnswer.size()) < 0) {
        break;
      }
    }
  }
  ::close(master);
  collectStatus(pid, run);
  return run;
}

PuzzlePipe::PuzzlePipe(const ScratchDir& dir) {
  const std::string path = (dir.path() / "sudotest.txt").string();
  if (::mkfifo(path.c_str(), 0600) == 0) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }
}

PuzzlePipe::~PuzzlePipe() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

void PuzzlePipe::feed(const std::string& bytes) {
  // A puzzle is far smaller than the pipe's buffer: one write takes it all.
  const std::string data = bytes + '\x1a';
  if (fd_ >= 0 && ::write(fd_, data.data(), data.size()) < 0) {
    // nothing more to do: the run then waits for a puzzle until it is ended
  }
}

bool catchesSignal(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) {
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    }
  }
  return false;
}

int runHeadless(const char* exe, const ScratchDir& dir, const std::string& stdoutFile) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // a new session has no controlling terminal
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open((dir.path() / stdoutFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    execIn(exe, dir);
  }
  PtyRun run;
  collectStatus(pid, run);
  return run.exitStatus;
}

}  // namespace sudoku::test
