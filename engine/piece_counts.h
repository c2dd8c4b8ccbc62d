// A count over many values and several units at once, for grids whose rules
// look at one unit or one value at a time. In a band (three rows, three
// boxes) or a stack (three columns, three boxes), take any set S of open
// cells. In a filling, the cells of S that take a value v lie in distinct
// lines and distinct boxes: they are a matching of lines to boxes through
// S's cells that may take v. So S holds at most nu(v, S) cells of v, the
// size of the largest such matching, and as each cell of S takes a value,
// |S| <= the sum of nu(v, S) over the values. Where a set S breaks that,
// the grid has no filling.
//
// It sees what per-unit matching (naked and hidden subsets) and per-value
// matching miss. In this middle stack of a trial (columns 4 to 6, "-" a
// given, odd givens in column 4 and in boxes 2 and 5, so that box 5 and
// column 6 need not take every value):
//
//   row 1   3679      3679      3679       row 6   -   2346789   236789
//   row 2   -         12356789  -          row 7   -   3467      367
//   row 3   -         12356789  -          row 8   34679 1345679 135679
//   row 4   -         346789    36789      row 9   -   1345679   135679
//   row 5   -         234689    23689
//
// the 14 open cells of columns 5 and 6 in rows 1 and 4 to 9 each take a
// value that column 5's 3, 4, 6, 7, 9, column 6's 3, 6, 7, 9, box 5's 2, 8
// or box 8's 1, 5 counts, each of those once at most: 13 values for 14 cells.
// With S these cells, nu(v, S) is 2 for 3, 6, 7 and 9 (columns 5 and 6 in
// two boxes), 1 for the others; 13 in all.
//
// Which S to weigh is a choice: piecesOverflow tries, in each band and stack, the pieces (a line's
// three cells in one box) of each choice of its lines and of its boxes, and of their open cells
// those with at most k values, for each k: cells with few values are what crowds the units, and a
// cell with many seldom belongs to a set that overflows. The tries are a few hundred table lookups
// for each band and stack; a grid whose rules match each unit's cells to values weighs only
// the sets across two lines and two boxes at least (16 of the 49 choices).
//
// A second count asks more of the same band: that its values fill its
// pieces exactly. In a filling each value lies in the band as a matching of
// lines to boxes, one that covers every line and box that demands the
// value, and a piece's open cells, in one line, take distinct values: as
// many values pass through each piece as it has open cells. piecesUnfillable
// looks for one matching per value among the 34 of three lines and three
// boxes, through the pieces that may take the value, whose pieces add up to
// that; where there is none, the grid has no filling. In the bottom band of
// a climbed trial, rows 7 and 8 and boxes 7 and 8 demand 1, 6 and 7, row 7's
// cells in box 9 take 2, 3, 4 and 9 only, and row 9 has one open cell in
// boxes 7 and 8: row 8 takes two of 1, 6, 7 in box 9, and boxes 7 and 8 then
// need both of those from that one cell. The first count, value by value,
// lets the cell serve each of them. The search has a budget of steps and,
// past it, finds the band filled: what it concludes it concludes from a
// search to its end.
#pragma once

#include <array>
#include <cstdint>

#include "engine/cell_set.h"
#include "engine/copy_namespace.h"

namespace sudoku::SUDOKU_SEARCH_COPY {

// Which sets piecesOverflow weighs: all, or only those that span two lines
// and two boxes at least. A set within one line or one box takes more values
// than the unit holds only where its cells cannot take distinct values,
// which a grid that matches each unit's cells to values sees by itself.
enum class PieceSets { all, acrossUnits };

// `valuesOfCell[cell]`: the values (bit v) that the open cell `cell` may
// take; `open`: the open cells. True when some band or stack has a set of
// open cells (of `sets`) that takes more values than its lines and boxes can
// hold: the grid then has no filling.
bool piecesOverflow(const std::array<ValueMask, kCells>& valuesOfCell, CellSet open,
                    PieceSets sets = PieceSets::all);

// `demanding[v]`: the units (bit u) that must take value v. True when some
// band or stack cannot give each value a matching of its lines to its boxes
// through the pieces that may take it, one that covers the lines and boxes
// demanding it, with as many values in each piece as the piece has open
// cells: the grid then has no filling.
bool piecesUnfillable(const std::array<ValueMask, kCells>& valuesOfCell, CellSet open,
                      const std::array<std::uint32_t, kValues>& demanding);

}  // namespace sudoku::SUDOKU_SEARCH_COPY
