// The candidates of the open cells of one puzzle as one 81-cell bitboard per
// value, and the rules that narrow them without ever losing a filling. The
// search uses it for puzzles with an odd or a repeated given (BandGrid takes
// the others).
#pragma once

#include <array>
#include <cstdint>

#include "solver/cell_set.h"
#include "solver/puzzle_state.h"
#include "solver/search_grid.h"
#include "solver/unit_failures.h"

namespace sudoku {

// A cell is open (no value yet), placed (a value of the filling) or given (not
// part of the filling). Copying the grid is how the search keeps a state to
// come back to.
class CandidateGrid {
 public:
  // The grid of the state's givens: every open cell may take the values that
  // no whole-number given of its row, column or box holds.
  //
  // Every unit must hold each value it misses in one of its open cells only
  // when its givens are distinct whole numbers 1 to 9: then its open cells are
  // exactly as many as the values its givens miss and must all differ, so
  // each missing value takes one of them. A unit with a given 10, 2.5 or -3,
  // or with two equal givens, has fewer open cells than missing values and
  // demands nothing.
  static CandidateGrid start(const PuzzleState& state);

  // Gives the open cell `cell` the value `value` (0 to 8) and takes that value
  // from its row, column and box. Whether that leaves the grid without a
  // filling shows in the next settle. It stays one call (noinline, see the
  // bit counting of the search): copied into settle's loops it slows them.
  [[gnu::noinline]] void place(int cell, int value);

  // Takes `value` from the candidates of the cells `cells`.
  void exclude(CellSet cells, int value) {
    candidates_[value] &= ~cells;
    touched_[value] = (1u << kUnits) - 1;
  }

  // Places every forced value until nothing changes: a cell's only candidate,
  // and a demanded value that has one cell left in its unit. In a puzzle with
  // units that demand nothing (the puzzles this grid is used for) it also
  // takes a demanded value from the rest of a row, column or box that holds
  // all of the value's places in the demanding unit. Returns false when an
  // open cell has no candidate or a unit no cell for a value it demands, or,
  // in such a puzzle, when a value is demanded by more rows, columns or boxes
  // than it can still be placed in (each open cell with a value takes it from
  // one row, one column and one box, never twice from the same), or the open
  // cells of a unit cannot all take distinct values; then the grid holds no
  // filling.
  bool settle();

  // Where to split a settled grid that still has open cells: the split with
  // the fewest branches. The search's tally of dead ends weighs nothing here,
  // so noteDeadEnd counts nothing and compiles away. REQUIRES: settle
  // returned true, some cell is open.
  Split chooseSplit(const UnitFailures& failures) const;
  void noteDeadEnd(UnitFailures& /*failures*/) const {}

  bool isComplete() const { return open_ == 0; }
  // The first open cell in reading order. REQUIRES: some cell is open.
  int firstOpenCell() const { return firstCell(open_); }
  bool isOpen(int cell) const { return ((open_ >> cell) & 1) != 0; }
  ValueMask candidates(int cell) const;
  // The value (0 to 8) of a placed cell.
  int valueOf(int cell) const;
  // The first open or placed cell in reading order that is open here or
  // holds another value than in `filling`, or -1 when there is none.
  // REQUIRES: `filling` is complete.
  int firstDifference(const CandidateGrid& filling) const;

 private:
  static constexpr std::int8_t kOpenCell = -1;
  static constexpr std::int8_t kGivenCell = -2;

  std::array<CellSet, kValues> candidates_;       // the open cells that may take each value
  std::array<std::uint32_t, kValues> demanding_;  // the units (bit u) still to take each value
  std::array<std::uint32_t, kValues> touched_;    // the units whose cells for a value shrank
  std::array<std::int8_t, kCells> value_;         // 0 to 8 placed, kOpenCell, kGivenCell
  CellSet open_;
  // A demanded value goes to one of its places in the demanding unit; when
  // they all lie in one other row, column or box, no other cell there can
  // take it. Returns whether some candidate went.
  bool lockValuesInLines();
  bool valuesFitTheirUnits() const;
  bool cellsFitTheirUnits() const;

  bool hasOddUnits_;  // some unit demands nothing: the counting rule applies
};
static_assert(SearchGrid<CandidateGrid>);

}  // namespace sudoku
