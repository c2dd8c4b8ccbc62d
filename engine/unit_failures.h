// How often each row, column and box was where a branch of a count came to a
// dead end. Hard puzzles keep failing in the same few units; splitting on a
// cell in them ends branches soonest, so the count's choice of split leans
// on this tally (see BandGrid::chooseSplit and CandidateGrid::chooseSplit).
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "engine/bits.h"
#include "engine/cell_set.h"

namespace sudoku {

class UnitFailures {
 public:
  // Counts one dead end in each unit of `units` (bit u for unit u). The
  // counts are kept per cell, summed over its row, column and box, as the
  // split asks for them cell by cell.
  void add(std::uint32_t units) {
    any_ = any_ || units != 0;
    for (; units != 0; units = withoutLowest(units)) {
      const int unit = lowestBit(units);
      for (int k = 0; k < 9; ++k) {
        ++ofCell_[kUnitCells[unit][k]];
      }
    }
  }

  // Whether any dead end was counted.
  bool any() const { return any_; }
  // The dead ends of the row, column and box of `cell`.
  std::uint64_t ofCell(int cell) const { return ofCell_[cell]; }

 private:
  std::array<std::uint64_t, kCells> ofCell_{};
  bool any_ = false;
};

}  // namespace sudoku
