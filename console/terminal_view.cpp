#include "console/terminal_view.h"

#include <utility>

namespace sudoku {

TerminalView::TerminalView(Terminal terminal)
    : terminal_(std::move(terminal)),
      renderer_(terminal_.outputFd(), terminal_.rows(), terminal_.columns()) {}

void TerminalView::start(const Screen& screen) {
  terminal_.enter(renderer_.abortSequence(screen));
}

void TerminalView::show(const Screen& screen) {
  if (terminal_.headless()) {
    return;
  }
  renderer_.present(screen);
  terminal_.setAbortBytes(renderer_.abortSequence(screen));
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
