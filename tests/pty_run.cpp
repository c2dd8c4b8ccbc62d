/*
 * Runs an executable on a pseudo-terminal, or with no terminal at all, inside a scratch folder and
 * records what it wrote and how it ended. For a terminal run the forked child takes the slave side
 * as its controlling terminal, while the parent reads the master and feeds each piece to an
 * emulated screen. What that screen shows decides when a signal or a key is sent. Once the
 * terminal closes or the time is up, the modes are compared with those of the start and the child
 * is reaped. Named pipes can stand in for the run's files, and /proc tells how a live run treats
 * its signals.
 */
#include "tests/pty_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace sudoku::test {

namespace {

// Counted from just after the fork; a run still alive when it has passed gets SIGKILL, which then
// appears in endSignal.
constexpr auto kRunLimit = std::chrono::seconds(20);
constexpr const char* kPromptText = "Hit any key to return to system";

// A new folder of a unique name under the temporary folder.
std::filesystem::path makeScratchPath() {
  // mkdtemp overwrites the six X's in place, so the string must be writable and holds the real
  // path afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "sudoku-screen-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::filesystem::filesystem_error("mkdtemp", pattern,
                                            std::error_code(errno, std::generic_category()));
  }
  return pattern;
}

// For a forked child only. Status 126 means the folder could not be entered, 127 that the program
// could not be started. _exit leaves out the exit handlers and stream buffers that fork copied
// from the test.
[[noreturn]] void execIn(const char* exe, const ScratchDir& dir) {
  if (::chdir(dir.path().c_str()) != 0) {
    ::_exit(126);
  }
  ::execl(exe, exe, static_cast<char*>(nullptr));
  ::_exit(127);
}

// A mount namespace of this process's own in which `dir` stands at /dev.
// Mounts are made private first, so that nothing done here reaches the
// system's own /dev.
bool bindOverDev(const std::filesystem::path& dir) {
  // The chain stops at the first step that fails, so errno still tells which error it was;
  // mountNamespaceRefusal hands it on.
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount(dir.c_str(), "/dev", nullptr, MS_BIND, nullptr) == 0;
}

// The executable as a file that every user may reach and run: a copy in a
// scratch directory of mode 0777 with mode 0755.
std::filesystem::path reachableCopy(const char* exe, const ScratchDir& dir) {
  namespace fs = std::filesystem;
  const fs::path copy = dir.path() / fs::path(exe).filename();
  fs::copy_file(exe, copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  return copy;
}

// The kernel writes these masks in hexadecimal, with signal n at bit n - 1. A process that is gone
// gives 0, so it seems to neither catch nor ignore anything.
std::uint64_t signalMask(pid_t pid, const std::string& field) {
  const std::string mask = processStatusField(pid, field);
  return mask.empty() ? 0 : std::stoull(mask, nullptr, 16);
}

// Sets either exitStatus or endSignal and leaves the other as it was. The wait is repeated when a
// signal to the test itself interrupts it.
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

ScratchDir::ScratchDir() : path_(makeScratchPath()) {
  // mkdtemp makes the folder for its owner alone; a run that has dropped to nobody must also enter
  // it and create files there.
  std::filesystem::permissions(path_, std::filesystem::perms::all);
}

ScratchDir::~ScratchDir() {
  // With an error code remove_all reports a failure instead of throwing, which a destructor must
  // not do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // a run starts.
  std::ofstream(path_ / name, std::ios::binary) << bytes;
}

// A missing file reads as "", just like an empty one; exists() tells them apart.
std::string ScratchDir::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool ScratchDir::exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

std::vector<std::string> ScratchDir::names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no particular order; sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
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
  // Declared out here so that the copied executable stays in place until the run has been reaped.
  std::optional<ScratchDir> copyDir;
  std::string runExe = exe;
  if (options.unprivileged) {
    runExe = reachableCopy(exe, copyDir.emplace()).string();
  }
  // The modes of the start, read before the run can change them.
  termios startModes{};
  ::tcgetattr(master, &startModes);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(master);
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(slave, STDERR_FILENO);
    // A slave numbered 0 to 2 is itself one of the standard streams, and closing it would undo the
    // dup2 above.
    if (slave > STDERR_FILENO) {
      ::close(slave);
    }
    if (!options.stdoutFile.empty()) {
      const int out =
          ::open((dir.path() / options.stdoutFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      ::dup2(out, STDOUT_FILENO);
      ::close(out);
    }
    // Mounting needs privileges, so this comes before the drop to nobody. The standard streams are
    // open already and keep their terminal.
    if (!options.devDir.empty() && !bindOverDev(options.devDir)) {
      ::_exit(kNoNamespace);
    }
    // An ordinary user is bound by permission bits already; root drops to
    // nobody first.
    if (options.unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(125);
    }
    // Called last, with terminal, output and user settled. It may replace the process itself, or
    // return and let the usual start follow.
    if (options.inChild) {
      options.inChild();
    }
    execIn(runExe.c_str(), dir);
  }
  ::close(slave);
  if (pid < 0) {
    // No run: above all no kill(-1), which would reach every process of the
    // user.
    ::close(master);
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  bool signalled = false;
  char buffer[4096];
  // Reading can end with EIO only because the parent has closed its own copy of the slave.
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd p{master, POLLIN, 0};
    // The 100 ms limit keeps the loop turning while the run is silent, so the deadline, the signal
    // and onLook still get their turn. A result of 0 means a quiet spell, which the prompt's
    // answer waits for.
    const int ready = ::poll(&p, 1, 100);
    if (ready > 0) {
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got <= 0) {
        break;  // EIO: every descriptor of the terminal's other side is closed
      }
      run.output.append(buffer, static_cast<std::size_t>(got));
      run.terminal->feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    // Looks at the emulated screen, not at the raw bytes, so text split over several reads is
    // still found. The signal is sent once at most.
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
  termios endModes{};
  run.modesAsBefore =
      ::tcgetattr(master, &endModes) == 0 && endModes.c_iflag == startModes.c_iflag &&
      endModes.c_oflag == startModes.c_oflag && endModes.c_cflag == startModes.c_cflag &&
      endModes.c_lflag == startModes.c_lflag;
  ::close(master);
  collectStatus(pid, run);
  return run;
}

PuzzlePipe::PuzzlePipe(const ScratchDir& dir) {
  const std::string path = (dir.path() / "sudotest.txt").string();
  if (::mkfifo(path.c_str(), 0600) == 0) {
    // Opening for both reading and writing does not wait for a partner on Linux, and it keeps a
    // writer present, so the run's own open does not block either. O_CLOEXEC keeps this descriptor
    // out of the executed program.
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

ReadPipe::ReadPipe(const ScratchDir& dir, const std::string& name)
    : path_((dir.path() / name).string()) {
  // Only makes the pipe; until open() is called there is no reader here, and a plain open for
  // writing waits for one.
  made_ = ::mkfifo(path_.c_str(), 0666) == 0;
}

ReadPipe::~ReadPipe() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

void ReadPipe::open() {
  if (made_ && fd_ < 0) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
}

// Takes what is in the pipe now without waiting: read gives 0 when there is no writer and -1 when
// an open pipe is empty, and either ends the loop.
std::string ReadPipe::drain() {
  std::string bytes;
  char buffer[4096];
  ssize_t got = 0;
  while (fd_ >= 0 && (got = ::read(fd_, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

// `field` includes its colon and must start the line. The result keeps the whitespace after it,
// which the number conversions skip.
std::string processStatusField(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) {
      return line.substr(field.size());
    }
  }
  return "";
}

bool catchesSignal(pid_t pid, int signal) {
  // SIGTERM is 15: a mask of 4000 in hexadecimal shifted right by 14 leaves 1, so it is caught.
  return (signalMask(pid, "SigCgt:") >> (signal - 1)) & 1;
}

// The count grows when the process gives up the processor to wait, so a higher second reading
// means it has slept in between; -1 means there was nothing to read.
long sleepsOf(pid_t pid) {
  const std::string count = processStatusField(pid, "voluntary_ctxt_switches:");
  return count.empty() ? -1 : std::stol(count);
}

bool ignoresSignal(pid_t pid, int signal) {
  return (signalMask(pid, "SigIgn:") >> (signal - 1)) & 1;
}

std::string mountNamespaceRefusal(const std::filesystem::path& devDir) {
  // Tried in a child, so that the test's own mounts stay as they are; the child's exit status
  // carries the errno, 0 for success.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::_exit(bindOverDev(devDir) ? 0 : errno);
  }
  if (pid < 0) {
    return std::strerror(errno);
  }
  PtyRun probe;
  collectStatus(pid, probe);
  if (probe.exitStatus == 0) {
    return "";
  }
  return probe.exitStatus > 0 ? std::strerror(probe.exitStatus) : "the probe did not end";
}

int runHeadless(const char* exe, const ScratchDir& dir, const std::string& stdoutFile) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // a new session has no controlling terminal
    const int in = ::open("/dev/null", O_RDONLY);
    // Both output streams share this one open file and its offset, so neither overwrites the
    // other.
    const int out = ::open((dir.path() / stdoutFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    execIn(exe, dir);
  }
  PtyRun run;
  if (pid > 0) {
    collectStatus(pid, run);
  }
  return run.exitStatus;
}

}  // namespace sudoku::test
