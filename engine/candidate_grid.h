// The candidates of the open cells of one puzzle as one 81-cell bitboard per
// value, and the rules that narrow them without ever losing a filling. The
// search uses it for puzzles with an odd or a repeated given (BandGrid takes
// the others).
#pragma once

#include <array>
#include <cstdint>

#include "engine/cell_set.h"
#include "engine/copy_namespace.h"
#include "engine/search_grid.h"
#include "engine/unit_failures.h"
#include "sudoku/engine.h"

namespace sudoku::SUDOKU_SEARCH_COPY {

// A cell is open (no value yet), placed (a value of the filling) or given (not
// part of the filling). Copying the grid is how the search keeps a state to
// come back to.
class CandidateGrid {
 public:
  // The grid of the givens (0 an open cell, any other value a given): every
  // open cell may take the values that no whole-number given of its row,
  // column or box holds.
  //
  // Every unit must hold each value it misses in one of its open cells only
  // when its givens are distinct whole numbers 1 to 9: then its open cells are
  // exactly as many as the values its givens miss and must all differ, so
  // each missing value takes one of them. A unit with a given 10, 2.5 or -3,
  // or with two equal givens, has fewer open cells than missing values and
  // demands nothing to begin with; settle derives what it must take.
  static CandidateGrid start(const engine::Givens& givens);

  // Cells by number (position - 1): a given's value 0 to 8, kOddGiven for a
  // given that excludes nothing, kOpenCell for a cell to fill.
  static constexpr std::int8_t kOpenCell = -1;
  static constexpr std::int8_t kOddGiven = -3;
  using Givens = std::array<std::int8_t, kCells>;

  // The grid of a puzzle whose units all hold distinct givens 0 to 8, with
  // the rules that derive demands on: in such a puzzle every unit demands
  // its missing values from the start, and what the rules add is the
  // matching of each unit's values to its open cells (a unit whose k values
  // have their places in fewer than k cells holds no filling), which the
  // other rules, of this grid and of BandGrid, do not see. Its settle costs
  // many times BandGrid's; the search turns to it where BandGrid's checks
  // and counts run long.
  static CandidateGrid startMatching(const Givens& givens);

  // Gives the open cell `cell` the value `value` (0 to 8) and takes that value
  // from its row, column and box. Whether that leaves the grid without a
  // filling shows in the next settle. It stays one call (noinline, see the
  // bit counting of the search): copied into settle's loops it slows them.
  [[gnu::noinline, SUDOKU_SEARCH_TARGET]] void place(int cell, int value);

  // Takes `value` from the candidates of the cells `cells`.
  void exclude(CellSet cells, int value) {
    noteChange(candidates_[value] & cells, value);
    candidates_[value] &= ~cells;
    touched_[value] = (1u << kUnits) - 1;
  }

  // Places every forced value until nothing changes: a cell's only candidate,
  // and a demanded value that has one cell left in its unit. In a puzzle with
  // units that demand nothing to begin with (the puzzles this grid is used
  // for) it also derives what every filling gives a unit: a unit demands a
  // value when all of the value's places in a demanding unit lie in it, when
  // its open cells cannot take distinct values without it, or when the units
  // of another kind that demand the value cannot take it in distinct units
  // of its kind without it; and it takes candidates that no filling uses
  // (see the rules below). Returns false when it finds that the grid holds
  // no filling: an open cell has no candidate, a unit no cell for a value it
  // demands, or, in such a puzzle, the open cells of a unit cannot take
  // distinct values, the values it demands distinct cells, or the units that
  // demand a value distinct units of another kind.
  bool settle();

  // Where to split a settled grid that still has open cells: the split with
  // the fewest branches, and, once the search's count has come to dead ends,
  // the fewest branches per dead end in the rows, columns and boxes of its
  // cells. This grid has no splits on ways. REQUIRES: settle returned true,
  // some cell is open.
  Split chooseSplit(const UnitFailures& failures, bool ways) const;
  // After a settle that returned false: counts a dead end in the units where
  // the settle saw it. The matching grid, whose count races BandGrid's on the
  // same tally, counts none: its splits weigh none.
  void noteDeadEnd(UnitFailures& failures) const {
    if (!everyUnitTakesAll_) {
      failures.add(deadEnd_);
    }
  }

  // The same grid, with a rule more once its others find nothing (or, with
  // `counts` false, without it): a count
  // over many values and the lines and boxes of a band or stack at once
  // (piece_counts.h). It sees grids without a filling that the others
  // miss, at many times their cost.
  CandidateGrid withPieceCounts(bool counts = true) const {
    CandidateGrid grid = *this;
    grid.countsPieces_ = counts;
    return grid;
  }
  // The same grid, with a rule more once its others find nothing, in each
  // grid of its search that still has `fewestOpen` open cells or more: it
  // places each candidate of each open cell on a copy and settles it, and
  // where the copy has no filling, takes the value from the cell (settling
  // never loses a filling, so no filling has it there). A settle for each
  // candidate: it pays only near the top of a search that runs long.
  CandidateGrid withProbing(int fewestOpen) const {
    CandidateGrid grid = *this;
    grid.probeFewestOpen_ = fewestOpen;
    return grid;
  }

  // The same grid, with three rules more once its others find nothing: each
  // unit's open cells keep only the values they take in some choice of
  // distinct values that gives every demanded value a cell, each value keeps
  // only the places in some placement of it (one place in each unit that
  // demands it, at most one in any other: value_placements.h), and each band
  // and stack must be filled exactly by its values (piece_counts.h). They
  // see grids without a filling that the others miss, at many times their
  // cost, and are meant for a grid that has been probed.
  CandidateGrid withProbedRules() const {
    CandidateGrid grid = *this;
    grid.probedRules_ = true;
    return grid;
  }

  // This grid's placements and candidates with the rules of `rules` (the
  // piece counts, probing and the probed grid's rules as it has them).
  CandidateGrid withRulesOf(const CandidateGrid& rules) const {
    CandidateGrid grid = *this;
    grid.countsPieces_ = rules.countsPieces_;
    grid.probedRules_ = rules.probedRules_;
    grid.probeFewestOpen_ = rules.probeFewestOpen_;
    return grid;
  }

  // Every unit takes every value: the grid was made by startMatching.
  bool everyUnitTakesAll() const { return everyUnitTakesAll_; }
  bool isComplete() const { return open_ == 0; }
  int openCells() const { return cellCount(open_); }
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
  static constexpr std::int8_t kGivenCell = -2;

  static CandidateGrid fromGivens(const Givens& givens, bool matching);

  std::array<CellSet, kValues> candidates_;       // the open cells that may take each value
  std::array<std::uint32_t, kValues> demanding_;  // the units (bit u) still to take each value
  std::array<std::uint32_t, kValues> touched_;    // the units whose cells for a value shrank
  std::array<std::int8_t, kCells> value_;         // 0 to 8 placed, kOpenCell, kGivenCell
  CellSet open_;
  // The units in which the last settle that returned false saw it: those of
  // a cell left without a candidate, a unit without a cell for a value it
  // demands, or the units in which the rules that derive demands looked.
  std::uint32_t deadEnd_ = 0;
  // What changed since the rules that derive demands last looked: the values
  // whose places or demands changed, and the units in which some did. The
  // rules look again only there, as they conclude from nothing else.
  ValueMask changedValues_;
  std::uint32_t changedUnits_;
  // The cells `cells` lose `value`, or the value's demands change there.
  void noteChange(CellSet cells, int value);
  // The rules that derive demands. Each narrows only where no filling is
  // lost, and tells whether it narrowed (a demand or a candidate more or
  // less) or found that the grid holds no filling. They read the places of
  // each value in each unit: for each value and unit, the unit's cells that
  // may take the value (bit k for its cell kUnitCells[unit][k]).
  enum class Narrowing { none, narrowed, empty };
  using PlacesInUnits = std::array<std::array<Nine, kUnits>, kValues>;
  Narrowing deriveDemands();
  // A demanded value goes to one of its places in the demanding unit; when
  // they all lie in one other row, column or box, that unit demands it too
  // and no other cell there can take it.
  Narrowing lockValuesInLines(const PlacesInUnits& places, ValueMask values);
  // In each unit the open cells take distinct values and the demanded values
  // distinct cells: a value that every such choice for the cells uses is
  // demanded, a cell that every choice for the demanded values uses takes
  // one of them.
  Narrowing fitUnits(const PlacesInUnits& places, std::uint32_t units);
  // Each value goes to distinct rows, columns and boxes: matched over two
  // kinds of unit at a time (each cell that takes it is in one unit of each
  // kind), a unit that every choice for the demanding units of the other
  // kind uses demands it.
  Narrowing fitValues(const PlacesInUnits& places, ValueMask values);
  bool matchAcross(int value, int firstKind, const std::array<Nine, 9>& firstLinks, int secondKind,
                   const std::array<Nine, 9>& secondLinks, Narrowing& narrowing);
  // In a grid whose every unit takes every value, a value takes one cell in
  // each row, column and box at once (value_layouts.h): a cell in no such
  // layout cannot take it.
  Narrowing fitLayouts(const PlacesInUnits& places, ValueMask values);
  // In a grid whose every unit takes every value, the open cells of a unit
  // take its missing values, one each: a cell keeps only the values it
  // takes in some such choice. Weighed in units with few open cells, where
  // it pays, and only once the other rules find nothing.
  Narrowing fitSmallUnits(std::uint32_t units);
  // In a grid whose units need not take every value, a unit's open cells
  // still take distinct values and its demanded values distinct cells: a
  // cell keeps only the values it takes in some choice of both (naked and
  // hidden subsets).
  Narrowing fitUnitChoices(std::uint32_t units);
  // In a grid whose units need not take every value, a value takes one
  // place in each unit that demands it and at most one in any other: a
  // place in no such placement cannot take it (value_placements.h).
  Narrowing fitPlacements(ValueMask values);
  // A band's or stack's values must fill its pieces exactly
  // (piece_counts.h).
  [[gnu::noinline, gnu::flatten, SUDOKU_SEARCH_TARGET]] Narrowing fillPieces() const;
  void demand(int unit, int value);
  // In a band or stack, a set of open cells takes no more values than its
  // lines and boxes hold (piece_counts.h). Rarely weighed, it stays a call
  // of its own (noinline): copied into settle, it slows the matching grid's.
  // It takes in the count (flatten), with the copy's instruction set.
  [[gnu::noinline, gnu::flatten, SUDOKU_SEARCH_TARGET]] Narrowing countPieces() const;

  // The rules that derive demands apply: some unit demands nothing to begin
  // with, or the grid was made by startMatching.
  bool derivesDemands_;
  // The grid was made by startMatching: every unit takes every value.
  bool everyUnitTakesAll_;
  // The grid weighs the counts of piece_counts.h once its other rules find
  // nothing (withPieceCounts).
  bool countsPieces_ = false;
  // The grid weighs its units' choices, its values' placements and its
  // bands' fills once its other rules find nothing (withProbedRules).
  bool probedRules_ = false;
  // The grid probes its values once its other rules find nothing, while it
  // has this many open cells or more (withProbing; more than a grid has:
  // never). The probes themselves do not probe.
  int probeFewestOpen_ = kCells + 1;
  // The first candidate whose probe settles to no filling leaves its cell.
  // It takes in the probes' settles (flatten), with the copy's instruction
  // set.
  [[gnu::noinline, gnu::flatten, SUDOKU_SEARCH_TARGET]] Narrowing probeValues();
  // chooseSplit once the count has come to dead ends: the split with the
  // fewest branches per dead end in the units of its cells.
  Split weightedSplit(const UnitFailures& failures) const;
  // visit(v, places) for each value v that a unit need not take, in a unit
  // whose open cells can take one value more than they are (so that it
  // leaves out exactly one of them), with v's places in the unit.
  template <class Visit>
  void forEachValueLeftOut(Visit visit) const;
  // Whether the probe of one of the cell's candidates settles to no
  // filling; that candidate then leaves the cell.
  bool probeCell(int cell);
  // Where probeValues goes on: the cell whose probe last took a value.
  std::int8_t probeFrom_ = 0;
};
static_assert(SearchGrid<CandidateGrid>);

}  // namespace sudoku::SUDOKU_SEARCH_COPY
