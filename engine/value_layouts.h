// The layouts of one value: the nine cells it takes in a filling of a grid
// whose every row, column and box takes each value once, one cell in each row,
// each column and each box. The grids' other rules look at a value in two
// kinds of unit at a time (rows and boxes of a band, rows and columns); a
// value can pass all of them and still have no layout, for example
//
//   row 4: columns 3 or 4    row 6: columns 1 or 6
//   row 8: columns 1 or 4    row 9: columns 3 or 6
//
// where boxes 4 and 7 (columns 1 to 3) and 5 and 8 (columns 4 to 6) each take
// one of them: rows 4 and 6 then leave for rows 8 and 9 the two columns of
// one row. This finds every cell that lies in some layout, and so every one
// that lies in none.
#pragma once

#include <array>
#include <cstdint>

#include "engine/cell_set.h"
#include "engine/copy_namespace.h"

namespace sudoku::SUDOKU_SEARCH_COPY {

struct ValueLayouts {
  bool any;                          // the value has a layout
  std::array<Nine, 9> cellsByRow{};  // of the places, those in some layout
};

// `placesByRow[r]`: the columns (bit c) of row r's cells that may take the
// value or hold it; `demanding`: the units (bit u: rows 0 to 8, columns 9 to
// 17, boxes 18 to 26) still to take it. A unit that does not demand it holds
// it already and has no place for it, so a layout takes one place in each
// demanding unit and none elsewhere.
ValueLayouts valueLayouts(const std::array<Nine, 9>& placesByRow, std::uint32_t demanding);

}  // namespace sudoku::SUDOKU_SEARCH_COPY
