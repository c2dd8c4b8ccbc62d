#include "console/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "console/stream_sink.h"

namespace sudoku {

namespace {

// What the signal handlers need, prepared before they can run. The handlers
// only write prepared bytes and set prepared modes: both are safe in a
// handler. The restore bytes are double-buffered, so a handler never sees a
// half-copied sequence.
constexpr std::size_t kMaxSequence = 96;
volatile std::sig_atomic_t gFd = -1;
termios gSavedModes{};
termios gRunModes{};
char gRestore[2][kMaxSequence];
volatile std::sig_atomic_t gRestoreLength[2] = {0, 0};
volatile std::sig_atomic_t gRestoreIndex = 0;
char gStart[kMaxSequence];
volatile std::sig_atomic_t gStartLength = 0;
volatile std::sig_atomic_t gRedrawRequested = 0;

struct sigaction gSavedTerminate {};
struct sigaction gSavedHangup {};
struct sigaction gSavedStop {};

void writeInHandler(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

// CAN first: it abandons an escape sequence that an update left half sent.
void restoreInHandler() {
  const int fd = gFd;
  if (fd < 0) {
    return;
  }
  const int index = gRestoreIndex;
  writeInHandler(fd, "\x18", 1);
  writeInHandler(fd, gRestore[index], static_cast<std::size_t>(gRestoreLength[index]));
  ::tcsetattr(fd, TCSANOW, &gSavedModes);
}

void unblock(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// SIGTERM and SIGHUP: the terminal is left usable, then the signal's own
// action ends the process.
extern "C" void onTerminate(int signal) {
  restoreInHandler();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  unblock(signal);
  ::raise(signal);
  ::_exit(128 + signal);
}

// Second profile, Ctrl+Z: the shell's job control. The terminal is restored
// before the process stops; when it goes on, the run's modes come back and
// the screen is drawn again in full at the next update.
extern "C" void onStop(int) {
  const int savedErrno = errno;
  restoreInHandler();
  struct sigaction mine {};
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, &mine);
  unblock(SIGTSTP);
  ::raise(SIGTSTP);  // stops here until SIGCONT
  sigaction(SIGTSTP, &mine, nullptr);
  const int fd = gFd;
  if (fd >= 0) {
    ::tcsetattr(fd, TCSANOW, &gRunModes);
    writeInHandler(fd, gStart, static_cast<std::size_t>(gStartLength));
  }
  gRedrawRequested = 1;
  errno = savedErrno;
}

void install(int signal, void (*handler)(int), struct sigaction* saved) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, saved);
}

void copyPrepared(char* buffer, volatile std::sig_atomic_t& length, std::string_view bytes) {
  const std::size_t n = std::min(bytes.size(), kMaxSequence);
  std::memcpy(buffer, bytes.data(), n);
  length = static_cast<std::sig_atomic_t>(n);
}

}  // namespace

Terminal::Terminal(Profile profile) : profile_(profile) {
  if (::isatty(STDOUT_FILENO) == 1) {
    output_ = STDOUT_FILENO;
  } else {
    owned_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    output_ = owned_;
  }
  if (::isatty(STDIN_FILENO) == 1) {
    input_ = STDIN_FILENO;
  } else {
    if (owned_ < 0 && output_ >= 0) {
      owned_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    input_ = owned_;
  }
  winsize size{};
  if (output_ >= 0 && ::ioctl(output_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  }
}

Terminal::Terminal(Terminal&& other) noexcept
    : profile_(other.profile_),
      output_(std::exchange(other.output_, -1)),
      input_(std::exchange(other.input_, -1)),
      owned_(std::exchange(other.owned_, -1)),
      rows_(other.rows_),
      columns_(other.columns_),
      entered_(std::exchange(other.entered_, false)) {}

Terminal::~Terminal() {
  if (entered_) {
    // The run ended without its end step: leave as an abrupt end would.
    const int index = gRestoreIndex;
    leave(std::string_view(gRestore[index], static_cast<std::size_t>(gRestoreLength[index])));
  }
  if (owned_ >= 0) {
    ::close(owned_);
  }
}

void Terminal::enter(std::string_view startBytes, std::string_view restoreBytes) {
  if (output_ < 0 || entered_) {
    return;
  }
  if (::tcgetattr(output_, &gSavedModes) != 0) {
    return;
  }
  gRunModes = gSavedModes;
  gRunModes.c_lflag &= ~tcflag_t(ECHO);  // typed keys wait unseen for the shell
  copyPrepared(gStart, gStartLength, startBytes);
  setRestoreBytes(restoreBytes);
  // The restore is in place before anything changes.
  gFd = output_;
  entered_ = true;
  install(SIGTERM, onTerminate, &gSavedTerminate);
  install(SIGHUP, onTerminate, &gSavedHangup);
  if (profile_ == Profile::second) {
    install(SIGTSTP, onStop, &gSavedStop);
  }
  ::tcsetattr(output_, TCSANOW, &gRunModes);
  writeAll(output_, startBytes);
}

void Terminal::setRestoreBytes(std::string_view restoreBytes) {
  const int next = 1 - gRestoreIndex;
  copyPrepared(gRestore[next], gRestoreLength[next], restoreBytes);
  gRestoreIndex = next;
}

bool Terminal::takeRedrawRequest() {
  if (gRedrawRequested == 0) {
    return false;
  }
  gRedrawRequested = 0;
  return true;
}

void Terminal::leave(std::string_view endBytes) {
  if (!entered_) {
    return;
  }
  writeAll(output_, endBytes);
  ::tcsetattr(output_, TCSANOW, &gSavedModes);
  if (profile_ == Profile::second) {
    sigaction(SIGTSTP, &gSavedStop, nullptr);
  }
  sigaction(SIGHUP, &gSavedHangup, nullptr);
  sigaction(SIGTERM, &gSavedTerminate, nullptr);
  gFd = -1;
  entered_ = false;
}

}  // namespace sudoku
