#include "console/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <utility>

#include "console/signals.h"
#include "console/write_all.h"

namespace sudoku {

namespace {

FileDescriptor openControllingTerminal(const char* path) {
  if (path == nullptr) {
    return FileDescriptor();
  }
  return FileDescriptor(::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC));
}

}  // namespace

bool inBackgroundOf(int fd) {
  const pid_t group = ::tcgetpgrp(fd);
  return group != -1 && group != ::getpgrp();
}

Terminal::Terminal(int input, int output, const char* controllingTerminal) {
  // Room for every abort sequence, so that keeping a new one allocates nothing.
  abortBytes_.reserve(signals::kMaxRestoreBytes);
  if (::isatty(output) == 1) {
    output_ = output;
    drawsOnOutput_ = true;
  } else {
    owned_ = openControllingTerminal(controllingTerminal);
    output_ = owned_.get();
  }
  if (output_ >= 0 && inBackgroundOf(output_)) {
    // A background job reads no key; one whose output is not the terminal
    // draws nothing either.
    startedInBackground_ = true;
    if (!drawsOnOutput_) {
      owned_ = FileDescriptor();
      output_ = -1;
    }
    readSize();
    return;
  }
  if (::isatty(input) == 1) {
    input_ = input;
  } else {
    if (!owned_.valid() && output_ >= 0) {
      owned_ = openControllingTerminal(controllingTerminal);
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
  abortBytes_ = abortBytes;
  entered_ = true;
  if (startedInBackground_ || inBackgroundOf(output_) || ::tcgetattr(output_, &savedModes_) != 0) {
    signals::armTerminalRestore(output_, nullptr, abortBytes_);
    return;
  }
  runModes_ = savedModes_;
  runModes_.c_lflag &= ~tcflag_t(ECHO);  // typed keys wait unseen for the shell
  // The run takes Ctrl+C, Ctrl+Z and Ctrl+\ itself and goes on drawing. The
  // terminal's own flush on those keys would throw away screen bytes the run
  // has already written (the renderer counts them as shown) and, for a key
  // the run ignores, nothing would ever draw them again. The run discards
  // typed keys itself where a key asks for it.
  runModes_.c_lflag |= NOFLSH;
  // The restore is in place before anything changes.
  signals::armTerminalRestore(output_, &savedModes_, abortBytes_);
  modesSaved_ = true;
  holdsModes_ = true;
  ::tcsetattr(output_, TCSANOW, &runModes_);
}

void Terminal::setAbortBytes(std::string_view abortBytes) {
  if (entered_) {
    abortBytes_ = abortBytes;
    signals::setTerminalRestoreBytes(abortBytes_);
  }
}

void Terminal::resume() {
  if (!entered_ || !modesSaved_) {
    return;  // a run that never set the modes carries on as it started
  }
  const bool mine = !inBackgroundOf(output_);
  holdsModes_ = mine;
  // From the background (`bg` after a stop) the run goes on drawing as a
  // background job and leaves the shell's modes alone.
  signals::armTerminalRestore(output_, mine ? &savedModes_ : nullptr, abortBytes_);
  if (mine) {
    ::tcsetattr(output_, TCSANOW, &runModes_);
  }
}

void Terminal::leave(std::string_view endBytes) {
  if (!entered_) {
    return;
  }
  // A restore that the shell's terminal would refuse from the background
  // goes through instead of stopping.
  const signals::HeldTerminalStop held;
  const bool foreground = !inBackgroundOf(output_);
  if (foreground || !holdsModes_) {
    writeAll(output_, endBytes);
    // The end's bytes are out: a signal from now on only puts the modes
    // back. Written twice, a last row's line feed would scroll once more.
    signals::setTerminalRestoreBytes({});
  }
  if (foreground && holdsModes_) {
    ::tcsetattr(output_, TCSANOW, &savedModes_);
  }
  signals::disarmTerminalRestore();
  entered_ = false;
  holdsModes_ = false;
}

}  // namespace sudoku
