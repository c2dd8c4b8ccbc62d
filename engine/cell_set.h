// Sets of cells as one bit per cell, and where a search splits a grid: the
// vocabulary shared by the candidate grids and the search.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>

#include "engine/bits.h"
#include "engine/contract.h"

namespace sudoku {

// One bit per cell; cells are numbered 0 to 80 here, in reading order. The 81
// bits are one 128-bit integer, the compilers' extension on 64-bit
// processors: a set is then two registers, and the shifts, masks and
// "without the lowest" of the grids' inner loops are a few instructions each,
// where a pair of 64-bit words would need a branch or a carry of its own in
// every one. The build keeps ISO C++ otherwise (no GNU dialect), so the one
// use is marked as deliberate (__extension__): it compiles under -Wpedantic.
__extension__ typedef unsigned __int128 CellSet;
using ValueMask = std::uint16_t;  // bit v - 1 stands for the value v
// Nine bits, one per cell of a unit (numbered as in kUnitCells) or per unit of
// a kind.
using Nine = std::uint16_t;

// Values are numbered 0 to 8 here (value - 1); units 0 to 8 are the rows, 9 to
// 17 the columns, 18 to 26 the boxes.
constexpr int kCells = 81;
constexpr int kValues = 9;
constexpr int kUnits = 27;

constexpr int rowUnit(int cell) {
  return cell / 9;
}
constexpr int columnUnit(int cell) {
  return 9 + cell % 9;
}
constexpr int boxUnit(int cell) {
  return 18 + cell / 27 * 3 + cell % 9 / 3;
}
// The row, column and box of a cell (bit u for unit u).
constexpr std::uint32_t unitsOf(int cell) {
  return 1u << rowUnit(cell) | 1u << columnUnit(cell) | 1u << boxUnit(cell);
}

// The nine cells of each unit in reading order: cell k of a row is in column
// k, of a column in row k, and of a box in row k / 3 and column k % 3 of it.
inline constexpr std::array<std::array<std::uint8_t, 9>, kUnits> kUnitCells = [] {
  std::array<std::array<std::uint8_t, 9>, kUnits> cells{};
  std::array<int, kUnits> filled{};
  for (int cell = 0; cell < kCells; ++cell) {
    for (const int unit : {rowUnit(cell), columnUnit(cell), boxUnit(cell)}) {
      cells[unit][filled[unit]++] = std::uint8_t(cell);
    }
  }
  return cells;
}();

// The cell of the lowest bit of a non-empty set.
inline int firstCell(CellSet cells) {
  SUDOKU_ENGINE_REQUIRE(cells != 0);
  const auto low = static_cast<std::uint64_t>(cells);
  return low != 0 ? std::countr_zero(low)
                  : 64 + std::countr_zero(static_cast<std::uint64_t>(cells >> 64));
}

// The set without its lowest cell. A 128-bit integer is no standard unsigned
// integral type, so the walk over a CellSet has this form of its own.
constexpr CellSet withoutLowest(CellSet cells) {
  return cells & (cells - 1);
}

inline int cellCount(CellSet cells) {
  return std::popcount(static_cast<std::uint64_t>(cells)) +
         std::popcount(static_cast<std::uint64_t>(cells >> 64));
}

// Of the cells offered, the first in reading order of those with the
// greatest weight. The weight goes in the high bits of a key, the cell
// reversed in the low ones, so that the greatest key is the first cell of the
// greatest weight: found without a branch on the weights, which a predictor
// cannot guess.
class HeaviestCell {
 public:
  void offer(int cell, std::uint64_t weight) {
    key_ = std::max(key_, weight << 7 | std::uint64_t(127 - cell));
  }
  // REQUIRES: a cell was offered.
  int cell() const { return 127 - int(key_ & 127); }

 private:
  std::uint64_t key_ = 0;
};

// Where the search splits a grid, in one of four kinds. Each split covers
// every filling of the grid, and its branches share none.
struct Split {
  enum class Kind : std::uint8_t {
    cell,          // a branch per candidate (`values`) of the cell `cell`
    places,        // a branch per cell of `places` that can take `value`, which a
                   // unit holding those cells demands
    placesOrNone,  // CandidateGrid only: the same for a unit that need not
                   // take `value`, with one branch more in which it takes
                   // it nowhere
    ways,          // two branches on the ways `value` can lie in a band or a stack
                   // (BandGrid only): the first takes the value from the cells
                   // away[0], the second from away[1]
  };

  static Split onCell(int cell, ValueMask values) {
    Split split;
    split.kind = Kind::cell;
    split.cell = cell;
    split.values = values;
    return split;
  }
  static Split onPlaces(int value, CellSet places) {
    Split split;
    split.kind = Kind::places;
    split.value = value;
    split.places = places;
    return split;
  }
  static Split onPlacesOrNone(int value, CellSet places) {
    Split split = onPlaces(value, places);
    split.kind = Kind::placesOrNone;
    return split;
  }
  static Split onWays(int value, CellSet firstAway, CellSet secondAway) {
    Split split;
    split.kind = Kind::ways;
    split.value = value;
    split.away = {firstAway, secondAway};
    return split;
  }

  Kind kind = Kind::cell;
  int cell = 0;                   // cell
  ValueMask values = 0;           // cell
  int value = 0;                  // places, placesOrNone, ways
  CellSet places = 0;             // places, placesOrNone
  std::array<CellSet, 2> away{};  // ways
};

}  // namespace sudoku
