// What the search asks of a candidate grid: the one interface that BandGrid
// and CandidateGrid share, so that the search is written once for both.
#pragma once

#include <concepts>

#include "engine/cell_set.h"
#include "engine/unit_failures.h"

namespace sudoku {

// Cells are numbered 0 to 80 (position - 1), values 0 to 8 (value - 1); a
// cell is open (no value yet) or has a value. Copying a grid is how the search
// keeps a state to come back to. The narrowing of settle never loses a
// filling, and the search's result rests on that alone (see search.cpp).
template <class Grid>
concept SearchGrid = std::semiregular<Grid> &&
    requires(Grid grid, const Grid& settled, int cell, int value, CellSet cells,
             UnitFailures& failures, const UnitFailures& tally, bool ways) {
  // Gives an open cell a value; a clash shows in the next settle.
  { grid.place(cell, value) } -> std::same_as<void>;
  // Takes a value from the candidates of open cells.
  { grid.exclude(cells, value) } -> std::same_as<void>;
  // Narrows until nothing changes; false when the grid holds no filling.
  { grid.settle() } -> std::same_as<bool>;
  // After a settle that returned false: counts the dead end in the units
  // where it was seen. A grid whose split weighs no dead ends does nothing.
  { settled.noteDeadEnd(failures) } -> std::same_as<void>;
  // Where to split a settled grid with open cells, leaning on the tally of
  // dead ends where the grid weighs it, and on `ways` (Split) where it has
  // them: the split covers every filling and its branches share none.
  { settled.chooseSplit(tally, ways) } -> std::same_as<Split>;
  { settled.isComplete() } -> std::same_as<bool>;
  { settled.isOpen(cell) } -> std::same_as<bool>;
  { settled.firstOpenCell() } -> std::same_as<int>;
  { settled.candidates(cell) } -> std::same_as<ValueMask>;
  // The value of a cell that has one.
  { settled.valueOf(cell) } -> std::same_as<int>;
  // The first cell in reading order that may differ from a complete grid, or
  // -1 when none may.
  { settled.firstDifference(settled) } -> std::same_as<int>;
};

}  // namespace sudoku
