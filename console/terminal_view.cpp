#include "console/terminal_view.h"

#include <string_view>

#include "console/write_all.h"

namespace sudoku {

TerminalView::TerminalView(int input, int output, const char* controllingTerminal)
    : terminal_(input, output, controllingTerminal),
      renderer_(terminal_.rows(), terminal_.columns()) {}

void TerminalView::start(const Screen& screen) {
  terminal_.enter(renderer_.abortSequence(screen));
}

void TerminalView::show(const Screen& screen) {
  if (terminal_.headless()) {
    return;
  }
  // The restore for the state after this update is in place before its
  // bytes go out: a signal in the middle of them restores the terminal
  // (the first update is the one that changes it at all).
  const std::string_view bytes = renderer_.recordUpdate(screen);
  terminal_.setAbortBytes(renderer_.abortSequence(screen));
  if (!bytes.empty()) {
    writeAll(terminal_.outputFd(), bytes);
  }
}

void TerminalView::resume(const Screen& screen) {
  if (terminal_.headless()) {
    return;
  }
  terminal_.resume();
  renderer_.forget();
  show(screen);
}

void TerminalView::resize(const Screen& screen) {
  if (terminal_.headless()) {
    return;
  }
  terminal_.readSize();
  renderer_.resize(terminal_.rows(), terminal_.columns());
  show(screen);
}

void TerminalView::end(const Screen& screen) {
  if (terminal_.headless()) {
    return;
  }
  show(screen);
  terminal_.leave(renderer_.endSequence(screen));
}

}  // namespace sudoku
