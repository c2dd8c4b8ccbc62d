// Sets of cells as one bit per cell, and where a search splits a grid: the
// vocabulary shared by the candidate grids and the search.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>

#include "engine/bits.h"
#include "engine/contract.h"

namespace sudoku {

// One bit per cell; cells are numbered 0 to 80 here (position - 1). The 81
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

// Where the search splits: the candidates of one cell, the cells of one unit
// that can take a value the unit demands, or (onWays, BandGrid only) two sets
// of the ways a value can lie in a band or a stack, the first branch taking
// the value from the cells away[0], the second from away[1]. Each split
// covers every filling of the grid, and its branches share none.
struct Split {
  bool onCell;
  int cell;          // onCell: the cell
  ValueMask values;  // onCell: its candidates
  int value;         // otherwise: the value (0 to 8)
  CellSet places;    // neither: the cells that can take it
  bool onWays = false;
  std::array<CellSet, 2> away{};
};

}  // namespace sudoku
