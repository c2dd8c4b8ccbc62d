// The glyphs of code page 437: how each 8-bit character of the screen looks,
// sent to the terminal as UTF-8.
#pragma once

#include <string>

namespace sudoku {

// Appends the UTF-8 bytes of the glyph of `byte` to `out`.
void appendGlyph(std::string& out, unsigned char byte);

}  // namespace sudoku
