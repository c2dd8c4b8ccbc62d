// The candidates of a puzzle whose rows, columns and boxes all hold distinct
// givens 1 to 9, as one 27-cell board per value and band, and the rules that
// narrow them without ever losing a filling.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/band_boards.h"
#include "engine/cell_set.h"
#include "engine/copy_namespace.h"
#include "engine/search_grid.h"
#include "engine/unit_failures.h"
#include "sudoku/engine.h"

namespace sudoku::SUDOKU_SEARCH_COPY {

// A band is three rows; bit 9 * r + c of a band's board stands for row r of
// the band (0 to 2) and column c (0 to 8), so cell 27 * band + bit is the cell
// in reading order (position - 1):
//
//   band 0   bits  0.. 8 row 1    band 1   bits  0.. 8 row 4    band 2 ...
//            bits  9..17 row 2             bits  9..17 row 5
//            bits 18..26 row 3             bits 18..26 row 6
//
// In such a puzzle every row, column and box takes each value exactly once,
// givens included. A board therefore holds the cells that may take its value
// together with the cells that have it (givens and placed cells alike), and
// each row, column and box must keep at least one of them.
//
// Copying the grid is how the search keeps a state to come back to.
class BandGrid {
 public:
  // Whether every given (a cell other than 0) is a whole number 1 to 9 and
  // every row, column and box holds distinct givens: the puzzles this grid
  // is for.
  static bool fits(const engine::Givens& givens);

  // The grid of the givens. REQUIRES: fits(givens).
  static BandGrid start(const engine::Givens& givens);

  // The grid of `puzzle` (0 an open cell, 1 to 9 a given), or none when a
  // row, column or box holds a value twice: the check and the start in one
  // pass. REQUIRES: every cell is 0 to 9.
  static std::optional<BandGrid> ofPuzzle(const engine::Grid& puzzle);
  // The same for givens; none unless fits(givens).
  static std::optional<BandGrid> ofGivens(const engine::Givens& givens);

  // Gives the open cell `cell` the value `value` (0 to 8) and takes that value
  // from its row, column and box. Whether that leaves the grid without a
  // filling shows in the next settle.
  void place(int cell, int value);

  // Takes `value` from the candidates of the open cells `cells`.
  void exclude(CellSet cells, int value);

  // Narrows until nothing changes: places a cell's only candidate and a value
  // with one cell left in a row, column or box, and takes a value from the
  // cells of a band (or a stack) that no way of placing it once in each of
  // the band's three rows (columns) and three boxes can use. When those rules
  // find nothing, it weighs each piece of row and of column (a row's or a
  // column's three cells in one box), which holds exactly three values: three
  // values that must lie in it take its cells, and when only three can lie in
  // it, they must. Returns false when a cell is left without a candidate, a
  // row, column or box without a place for a value, or a piece without three
  // values: then the grid holds no filling.
  bool settle();
  // The units (bit u for unit u) where the last settle that returned false
  // found the grid without a filling.
  std::uint32_t failedUnits() const { return failedUnits_; }
  // Counts the dead end of the last settle in those units.
  void noteDeadEnd(UnitFailures& failures) const { failures.add(failedUnits_); }

  // Where to split a settled grid that still has open cells: a cell with two
  // candidates, else a row with two places left for a value, else a cell with
  // the fewest candidates. Of the two-candidate cells, the one whose branches
  // take most at once, `failures` favouring those in units where branches
  // keep coming to dead ends. Asked for `ways`, and while many cells are
  // open, it splits first on the ways a value can lie in a band or a stack
  // (see waySplit). REQUIRES: settle returned true, some cell is open.
  Split chooseSplit(const UnitFailures& failures, bool ways) const;

  bool isComplete() const { return (open_[0] | open_[1] | open_[2]) == 0; }
  bool isOpen(int cell) const { return ((open_[cell / 27] >> (cell % 27)) & 1) != 0; }
  // The first open cell in reading order. REQUIRES: some cell is open.
  int firstOpenCell() const;
  ValueMask candidates(int cell) const;
  // The value (0 to 8) of a placed or given cell.
  int valueOf(int cell) const;
  // The values of all cells in reading order, -1 for open ones.
  std::array<std::int8_t, kCells> values() const;
  // The first cell in reading order whose candidates are not just the value
  // it has in `filling`, or -1 when there is none. REQUIRES: `filling` is
  // complete.
  int firstDifference(const BandGrid& filling) const;

 private:
  // The board of value v in band b is boards_[9 * b + v], so that the nine
  // boards of a band lie side by side; `changed_` has bit 9 * b + v for each
  // board that shrank since it was last narrowed.

  // What a step of settle found.
  enum class Found { nothing, something, noFilling };
  // Narrows the boards queued in `changed_` and places their lone cells;
  // false when one is left without a way to take its value.
  bool narrowBoards();
  // Places every cell's only candidate.
  Found placeSingleCells();
  // Narrows the columns and stacks of each value and places it where a column
  // has one place left; `pieces` gets the pieces of each value it started
  // from.
  Found narrowColumns(band_boards::ValuePieces& pieces);
  // The rule of three values per piece of row and of column, on the pieces of
  // the grid as it is. What it takes is sound on any grid; it sees most once
  // the boards (changed_ is 0) and the columns are narrowed, as a value's
  // only piece in its row or column is then its only one in its box too.
  Found narrowPieces(const band_boards::ValuePieces& pieces);
  // Takes the cells `cells` of `band` from the boards of every value; returns
  // the bits of the boards that shrank.
  std::uint32_t takeFromBand(int band, Board cells);
  // Takes `value` from the columns `columns` (bits of a band's board) in the
  // bands other than `band`; returns the bits of the boards that shrank.
  std::uint32_t takeFromOtherBands(int value, int band, Board columns);
  // Gives the open cell `cell` of `band` the value.
  void placeInBand(int value, int band, Board cell);
  // The same for the cells `cells` of a board, each alone in its row and,
  // after the board's narrowing, in its box.
  void placeLone(int value, int band, Board cells);
  // Of the two-candidate cells `pairs` (per band), the one whose branches
  // take most at once and whose dead ends weigh most (the first in reading
  // order when several do). What a branch takes at once is its value from the
  // open cells the cell sees, a cell then left with one candidate counting
  // kPairWeight times (it is placed too); splitting where both branches take
  // much (their product) settles more in each. A dead end in the cell's row,
  // column or box counts as splitting there ends branches sooner.
  int pairTakingMost(const std::array<Board, 3>& pairs, const UnitFailures& failures) const;
  // A value lies in a band in one of six ways: one piece of row per row and
  // per box, and in a stack one piece of column per column and per band. Of
  // the bands and stacks not yet filled, the one with the fewest ways summed
  // over the values; in it the first value with two ways left, else three:
  // the first branch keeps the value to its first way, the second to the
  // others. None when no such value is left there.
  std::optional<Split> waySplit() const;
  // How many cells are open.
  int openCount() const;

  std::array<Board, 3 * kValues> boards_;
  std::array<Board, 3> open_;  // per band, the cells without a value
  std::uint32_t changed_;
  std::uint32_t failedUnits_ = 0;
  // The columns that have each value (bit c).
  std::array<std::uint16_t, kValues> placedColumns_;
};
static_assert(SearchGrid<BandGrid>);

}  // namespace sudoku::SUDOKU_SEARCH_COPY
