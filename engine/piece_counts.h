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
#pragma once

#include <array>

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

}  // namespace sudoku::SUDOKU_SEARCH_COPY
