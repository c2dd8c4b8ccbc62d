// Where one value can go in a grid whose units need not all take it. Each
// row, column and box takes the value once at most, and those that demand it
// once exactly: a placement of the value is a set of its places with one in
// each demanding unit and at most one in any unit. The grid's other rules
// look at a value in one unit, or in two kinds of unit at a time (rows and
// columns, rows and boxes, columns and boxes); a value can pass them all and
// still have no placement that holds a cell. In a trial of a climbed puzzle
// (a "x" a place of 3, rows 4, 6 and 7 the only ones left to hold it in
// columns 3 and 4 and box 6, which demand it):
//
//   row 4   . . x | x . . | x . .
//   row 6   . . x | x . . | . x .
//   row 7   x . x | x . . | . . .
//
// columns 3 and 4 and box 6 each take their 3 in a row of their own, and box
// 6 has none in row 7: row 7's 3 is in column 3 or 4, never in column 1.
// Rows against columns, or rows against boxes, each see nothing here.
#pragma once

#include <cstdint>

#include "engine/cell_set.h"
#include "engine/copy_namespace.h"

namespace sudoku::SUDOKU_SEARCH_COPY {

struct ValuePlacements {
  bool any;      // the value has a placement
  CellSet kept;  // of the places, those in some placement
};

// `places`: the cells (bit c) that may take the value; `demanding`: the units
// (bit u: rows 0 to 8, columns 9 to 17, boxes 18 to 26) that must take it.
// The search for a placement that holds a place has a budget of steps; a
// place whose search runs out is kept, so that what is taken is taken by a
// search to its end.
ValuePlacements valuePlacements(CellSet places, std::uint32_t demanding, CellSet tried);

}  // namespace sudoku::SUDOKU_SEARCH_COPY
