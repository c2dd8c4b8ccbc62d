#include "console/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <utility>

#include "console/signals.h"
#include "console/write_all.h"

namespace sudoku {

namespace {

FileDescriptor openControllingTerminal() {
  return FileDescriptor(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
}

}  // namespace

Terminal::Terminal() {
  if (::isatty(STDOUT_FILENO) == 1) {
    output_ = STDOUT_FILENO;
  } else {
    owned_ = openControllingTerminal();
    output_ = owned_.get();
  }
  if (::isatty(STDIN_FILENO) == 1) {
    input_ = STDIN_FILENO;
  } else {
    if (!owned_.valid() && output_ >= 0) {
      owned_ = openControllingTerminal();
    }
    input_ = owned_.get();
  }
  readSize();
}

void Terminal::readSize() {
  winsize size{};
  if (output_ >= 0 && ::ioctl(output_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  }
}

Terminal::Terminal(Terminal&& other) noexcept
    : output_(std::exchange(other.output_, -1)),
      input_(std::exchange(other.input_, -1)),
      owned_(std::move(other.owned_)),
      rows_(other.rows_),
      columns_(other.columns_),
      entered_(std::exchange(other.entered_, false)),
      savedModes_(other.savedModes_),
      runModes_(other.runModes_),
      abortBytes_(std::move(other.abortBytes_)) {}

Terminal::~Terminal() {
  if (entered_) {
    // The run ended without its end step: leave as an abrupt end would.
    leave(abortBytes_);
  }
}

void Terminal::enter(std::string_view abortBytes) {
  if (output_ < 0 || entered_) {
    return;
  }
  if (::tcgetattr(output_, &savedModes_) != 0) {
    return;
  }
  runModes_ = savedModes_;
  runModes_.c_lflag &= ~tcflag_t(ECHO);  // typed keys wait unseen for the shell
  abortBytes_ = abortBytes;
  // The restore is in place before anything changes.
  signals::armTerminalRestore(output_, savedModes_, abortBytes_);
  entered_ = true;
  ::tcsetattr(output_, TCSANOW, &runModes_);
}

void Terminal::setAbortBytes(std::string_view abortBytes) {
  if (entered_) {
    abortBytes_ = abortBytes;
    signals::setTerminalRestoreBytes(abortBytes_);
  }
}

void Terminal::resume() {
  if (entered_) {
    ::tcsetattr(output_, TCSANOW, &runModes_);
  }
}

void Terminal::leave(std::string_view endBytes) {
  if (!entered_) {
    return;
  }
  writeAll(output_, endBytes);
  ::tcsetattr(output_, TCSANOW, &savedModes_);
  signals::disarmTerminalRestore();
  entered_ = false;
}

}  // namespace sudoku
