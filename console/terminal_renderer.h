// Keeps a real terminal in step with the screen model, with ECMA-48 sequences
// only: it remembers what the terminal shows and makes each update of only
// the cells that differ, for the caller to write in one piece. It never lets the terminal wrap or
// scroll by itself; the model decides every position. Until its first update
// it has written nothing, and a run that ends then leaves the terminal as it
// found it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace sudoku {

class TerminalRenderer {
 public:
  // Draws for a terminal of `rows` x `columns`. The screen stands in its top-left corner; a
  // terminal with fewer columns shows the columns that fit, and one with fewer rows the rows that
  // hold the cursor (see firstShownRow).
  TerminalRenderer(int rows, int columns);

  // The bytes that prepare the terminal for the run: cursor hidden, no
  // automatic wrapping. Every full draw starts with them.
  static std::string_view startSequence();

  // The screen row that the terminal's first row shows. With H terminal rows
  // (fewer than 25):
  //
  //   cursor on screen rows 1..H     terminal rows 1..H show screen rows 1..H
  //   cursor on screen row c > H     terminal rows 1..H show screen rows
  //                                  c-H+1 .. c (the cursor's on the last)
  //
  // With 25 rows or more it is always 1.
  int firstShownRow(const Screen& screen) const;

  // Makes the bytes that bring the terminal up to date with `screen` and
  // records them as shown: from now on the terminal is taken to show them,
  // so the caller writes all of them. They are every cell that differs from
  // what the terminal shows, then the cursor. When the shown rows move, the
  // rows are drawn again from the screen. A full draw (the first, and the
  // next after forget or resize) prepares the terminal and clears the whole
  // window first: the run owns all of it, so no text from before the run or
  // from an earlier size stays beside the screen. Where the terminal shows
  // no text of the run and nothing changed, the cursor is not moved. The
  // bytes stand in a buffer reserved at construction for the largest
  // update, valid until the next call: an update allocates nothing.
  std::string_view recordUpdate(const Screen& screen);
  // The terminal's contents are unknown (after a stop of the process): the
  // next update is a full draw.
  void forget() {
    known_ = false;
    cursorRow_ = 0;
  }
  // The terminal now has `rows` x `columns`; the next update is a full draw
  // for that size.
  void resize(int rows, int columns);

  // The bytes that leave the terminal usable: attributes reset, wrapping on,
  // cursor shown, and the cursor where the shell's next line cannot write
  // over the screen: at the model's cursor when that is in column 1,
  // otherwise in column 1 of the next row (when the model's cursor is on the
  // terminal's last row, a line feed there moves what the terminal shows up
  // by one). Where the terminal shows no text of the run the cursor stays
  // where it is (another program's text, such as that of the reader of a
  // pipe, may stand there), and before the first update nothing was changed
  // and the sequence is empty. It follows from the screen and the last
  // update, so it can be prepared after every update for a signal handler
  // to write. Valid until the next call; it allocates nothing.
  std::string_view endSequence(const Screen& screen);
  // What a signal that ends or stops the process writes: CAN first, which
  // abandons an escape sequence that an update left half sent, then the
  // end sequence; empty before the first update. Valid until the next call;
  // it allocates nothing.
  std::string_view abortSequence(const Screen& screen);

  // The most bytes an update, and an end or abort sequence, can take.
  static constexpr std::size_t kMaxUpdateBytes = 64 * 1024;
  static constexpr std::size_t kMaxEndBytes = 64;

 private:
  std::string cursorTo(int row, int column) const;
  int shownRows() const;
  void appendEndSequence(const Screen& screen, std::string& out) const;

  int rows_;
  int columns_;
  bool drawn_ = false;      // an update was made: the terminal is prepared
  bool showsText_ = false;  // a visible cell stands on the terminal
  bool known_ = false;
  int cursorRow_ = 0;  // where the last update left the terminal's cursor
  int cursorColumn_ = 0;
  std::string update_;  // the last update's bytes
  std::string end_;     // the last end or abort sequence
  // What the terminal shows, by terminal row and column.
  std::array<std::array<ScreenCell, kScreenColumns>, kScreenRows> shown_{};
};

// The SGR sequence of a screen attribute: blink, foreground and an explicit
// background, in the IBM palette's colours.
std::string attributeSequence(std::uint8_t attribute);

}  // namespace sudoku
