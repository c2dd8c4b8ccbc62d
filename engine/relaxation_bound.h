// A bound on what a filling of a grid can reach, from all its candidates at
// once as one linear programme, for grids whose rules look at one unit, one
// value or one band at a time.
//
// Give each candidate v of each open cell c a share x(c, v) >= 0. A filling
// is the shares 1 for the value each open cell takes and 0 for all others:
// each open cell takes one value (its shares add up to at most 1), and each
// row, column and box takes each value once at most (the shares of v in the
// unit's open cells add up to at most 1; this holds for units with odd or
// repeated givens too, whose open cells still differ); a unit that demands v
// takes it exactly once. So a filling's shares add up to the open cells plus
// the demands, counting each share once for its cell and once for each
// demanding unit it lies in. Where the largest such sum under the bounds
// above is less, no filling fits.
//
// The largest sum is never taken from the solver's own figure. By duality,
// any weights y >= 0 on the bounds (one per open cell, one per unit and
// value) that cover every share as often as it counts (y(c) + y(row, v) +
// y(column, v) + y(box, v) >= its count) bound every such sum by the sum of
// the weights: adding up the covers over a choice of shares takes each
// bound's weight at most once per unit of its bound. The solver's weights
// are scaled by their smallest cover, so that they cover every share, in
// floating point whose error is far below the margin a refutation keeps (a
// millionth of what a filling reaches): a refutation stands on weights
// checked against every candidate, not on the solver's arithmetic.
//
// It sees what counts over many values and units at once show, such as the
// band and stack counts of piece_counts.h, and sets that span several bands
// and stacks, which those do not weigh. What it cannot see is what needs the
// shares to be whole: most of the grids without a filling that hold the
// odd-value search longest pass it.
#pragma once

#include <array>
#include <cstdint>

#include "engine/cell_set.h"
#include "engine/copy_namespace.h"

namespace sudoku::SUDOKU_SEARCH_COPY {

// What a filling's shares add up to (the open cells and the demands), and the
// most that the checked weights allow (no less than that filling's sum
// where the weights show nothing, or the solver gave up).
struct RelaxationBound {
  double filling;
  double most;
};

// `valuesOfCell[cell]`: the values (bit v) that the open cell `cell` may
// take; `open`: the open cells; `demanding[v]`: the units (bit u, rows 0 to
// 8, columns 9 to 17, boxes 18 to 26) that must take the value v in one of
// their open cells.
RelaxationBound relaxationBound(const std::array<ValueMask, kCells>& valuesOfCell, CellSet open,
                                const std::array<std::uint32_t, kValues>& demanding);

// True when the checked weights bound the shares clearly below a filling's
// sum: the grid then has no filling. False says nothing.
bool relaxationRefutes(const std::array<ValueMask, kCells>& valuesOfCell, CellSet open,
                       const std::array<std::uint32_t, kValues>& demanding);

}  // namespace sudoku::SUDOKU_SEARCH_COPY
