// A terminal emulator for the tests: bytes in, cells out. Rows and columns
// count from 1, as the program's screen does.
#pragma once

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace sudoku::test {

struct TermCell {
  char32_t character;
  int foreground;  // palette index, -1 for the terminal's default colour
  int background;
  bool blink;
};

class EmulatedTerminal {
 public:
  EmulatedTerminal(int rows, int columns);
  ~EmulatedTerminal();
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  void feed(std::string_view bytes);
  // The window takes a new size, as a user drags it.
  void resize(int rows, int columns);
  int rows() const { return rows_; }

  TermCell cell(int row, int column) const;
  // The characters of a row with trailing blanks removed.
  std::string rowText(int row) const;
  // True when `text` stands on some row.
  bool shows(std::string_view text) const;
  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const { return cursorVisible_; }
  // The pen is back to the default: no blink, no bold, default colours.
  bool penReset() const;
  // Whether a character written in the last column wraps to the next row.
  // Writes to the emulated screen.
  bool wrapsAtLastColumn();

 private:
  int rows_;
  int columns_;
  VTerm* vt_;
  VTermScreen* screen_;
  bool cursorVisible_ = true;
};

}  // namespace sudoku::test
