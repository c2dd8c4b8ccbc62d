// Keeps a real terminal in step with the screen model, with ECMA-48 sequences
// only: it remembers what the terminal shows, sends only the cells that differ
// and writes each update in one piece. It never lets the terminal wrap or
// scroll by itself; the model decides every position.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace sudoku {

class TerminalRenderer {
 public:
  // Draws on descriptor `fd` (not owned; -1 draws nothing), a terminal of
  // `rows` x `columns`: the screen stands in its top-left corner, and only
  // the part that fits is drawn on a smaller one.
  TerminalRenderer(int fd, int rows, int columns);

  // The bytes that prepare the terminal for the run: cursor hidden, no
  // automatic wrapping.
  static std::string_view startSequence();

  // Brings the terminal up to date with `screen`: every cell that differs
  // from what the terminal shows, then the cursor, in one write.
  void present(const Screen& screen);
  // The terminal's contents are unknown (after a pause of the process): the
  // next present draws every cell.
  void forget() {
    known_ = false;
    cursorRow_ = 0;
  }

  // The bytes that leave the terminal usable with the cursor at the model's
  // cursor: attributes reset, wrapping on, cursor shown.
  std::string endSequence(const Screen& screen) const;
  // What a signal that ends or stops the process writes: CAN first, which
  // abandons an escape sequence that an update left half sent, then the
  // end sequence.
  std::string abortSequence(const Screen& screen) const;

  // The update present would write, without writing it.
  std::string update(const Screen& screen);

 private:
  std::string cursorTo(int row, int column) const;

  int fd_;
  int rows_;
  int columns_;
  bool known_ = false;
  int cursorRow_ = 0;  // where the last update left the terminal's cursor
  int cursorColumn_ = 0;
  std::array<std::array<ScreenCell, kScreenColumns>, kScreenRows> shown_{};
};

// The SGR sequence of a screen attribute: blink, foreground and an explicit
// background, in the IBM palette's colours.
std::string attributeSequence(std::uint8_t attribute);

}  // namespace sudoku
