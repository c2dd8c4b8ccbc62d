// The five console operations the program's statements draw with, and the one
// that brings what shows them up to date before a long wait.
#pragma once

#include <string_view>

namespace sudoku {

// How writeText treats a text that does not fit on the rest of the row.
enum class TextKind : unsigned char {
  item,   // a heading or a message: moved to the next row as a whole
  field,  // a formatted cell field: written from the cursor (first profile)
};

class Console {
 public:
  virtual ~Console() = default;

  // Every cell of rows 1 to 25 becomes a blank with the current attribute;
  // the cursor goes to row 1, column 1.
  virtual void clearScreen() = 0;
  // Colour 0 to 31 (16 to 31 blink); anything else fails with failure 5.
  virtual void setForeground(int colour) = 0;
  // Row 1 to 25, the column stays; anything else fails with failure 5.
  virtual void locateRow(int row) = 0;
  // Writes `text` at the cursor; does not end the line.
  virtual void writeText(std::string_view text, TextKind kind) = 0;
  // Ends the current line.
  virtual void endLine() = 0;

  // Brings the terminal up to date with the screen. Not a statement of the
  // program: the run calls it before a stretch that may take long.
  virtual void showNow() = 0;
};

}  // namespace sudoku
