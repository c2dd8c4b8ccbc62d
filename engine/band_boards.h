// The boards of the band grid (one per value and band, the nine of a band
// side by side in BandGrid): the operations that touch many at once, one by
// one here and, in the build's platform folder (band_board_operations.h),
// four boards at a time where the processor has 128-bit integer operations
// (every x86-64 has them) or one by one elsewhere.
#pragma once

#include <array>
#include <cstdint>

#include "engine/bits.h"
#include "engine/cell_set.h"

namespace sudoku {

// 27 bits: the cells of one band (three rows) that can take one value.
using Board = std::uint32_t;

}  // namespace sudoku

namespace sudoku::band_boards {

// Bit 9 * r + c of a board is row r (0 to 2) and column c (0 to 8) of its
// band: row 0 is kRow, column 0 kColumn and box 0 kBox.
constexpr Board kRow = 0x1FF;
constexpr Board kColumn = 1 | 1 << 9 | 1 << 18;
constexpr Board kBox = 7 * kColumn;
// All 27 cells of a band.
constexpr Board kWholeBand = (Board{1} << 27) - 1;
// The first cell of each piece of row (a row's three cells in one box).
constexpr Board kPieceStarts = 0x1249249;

// The pieces of row and of column of the three bands where one value lies.
// Piece (row r, box k) of band b is bit 9 * r + 3 * k + b of `rows`, beside
// its first cell in a board; piece (column c, band b) is bit 9 * b + c of
// `columns`. A value `must` use a piece that is the only one of its row in
// the band, or of its column in the stack, that has a cell for it.
// `columnsTwice` holds the pieces of column with two or three of its cells.
struct ValuePieces {
  std::array<Board, kValues> rows, columns, mustRows, mustColumns, columnsTwice;
};

// What the matching of a stack's columns to bands leaves of a value's pieces
// of column: those in no matching (`gone`, as in ValuePieces), and the
// columns with one place left (`single`, bit c); `failed` has bit c where
// column c has none.
struct ColumnMatching {
  std::array<Board, kValues> gone, single, failed;
};

namespace detail {
// In a word of pieces of row, the pieces of box 0.
constexpr Board kFirstBoxes = 0x1C0E07;

// The pieces of column of the band after next (by 9) and the one after that
// (by 18), in the place of each band's own.
constexpr Board nextBand(Board x) {
  return (x >> 9 | x << 18) & kWholeBand;
}
constexpr Board bandAfterNext(Board x) {
  return (x >> 18 | x << 9) & kWholeBand;
}
// Within each stack's three columns, the column after next and the one after
// that, in the place of each column's own.
constexpr Board kFirstColumns = kPieceStarts;  // the first column of each stack and band
constexpr Board nextColumn(Board x) {
  return ((x >> 1) & (kFirstColumns | kFirstColumns << 1)) | ((x << 2) & kFirstColumns << 2);
}
constexpr Board columnAfterNext(Board x) {
  return ((x << 1) & (kFirstColumns << 1 | kFirstColumns << 2)) | ((x >> 2) & kFirstColumns);
}
}  // namespace detail

// In a stack a value takes one piece of column per column and per band: a
// matching of the stack's columns to the bands. A piece lies in one exactly
// when the other two columns match the other two bands, one way or the
// other. A column keeps one place where one band alone has a usable piece,
// with one cell.
inline void matchColumnsOneByOne(const ValuePieces& pieces, ColumnMatching& matching) {
  using namespace detail;
  for (int v = 0; v < kValues; ++v) {
    const Board x = pieces.columns[v], first = nextBand(x), second = bandAfterNext(x);
    const Board usable = x & ((nextColumn(first) & columnAfterNext(second)) |
                              (nextColumn(second) & columnAfterNext(first)));
    const Board usable1 = nextBand(usable), usable2 = bandAfterNext(usable);
    const Board twice = pieces.columnsTwice[v] & usable;
    const Board more = (usable & usable1) | (usable & usable2) | (usable1 & usable2) | twice |
                       nextBand(twice) | bandAfterNext(twice);
    matching.gone[v] = x & ~usable;
    matching.failed[v] = ~(usable | usable1 | usable2) & kRow;
    matching.single[v] = ~more & kRow;
  }
}

// The pieces of each value of the 27 boards (board 9 * band + value).
inline void piecesOneByOne(const Board* boards, ValuePieces& pieces) {
  for (int v = 0; v < kValues; ++v) {
    Board rows = 0, columns = 0;
    for (int band = 0; band < 3; ++band) {
      const Board board = boards[kValues * band + v];
      rows |= ((board | board >> 1 | board >> 2) & kPieceStarts) << band;
      columns |= ((board | board >> 9 | board >> 18) & kRow) << 9 * band;
    }
    using detail::kFirstBoxes;
    BitCounts<Board, 2> boxes, bands;  // per row, of its pieces; per column, of its bands
    for (int k = 0; k < 3; ++k) {
      boxes.add(rows >> 3 * k & kFirstBoxes);
      bands.add(columns >> 9 * k & kRow);
    }
    const Board rowsWithOne = boxes.exactly(1), columnsInOneBand = bands.exactly(1);
    pieces.rows[v] = rows;
    pieces.columns[v] = columns;
    pieces.mustRows[v] = rows & (rowsWithOne | rowsWithOne << 3 | rowsWithOne << 6);
    pieces.mustColumns[v] = columns & columnsInOneBand * kColumn;
    Board twice = 0;
    for (int band = 0; band < 3; ++band) {
      const Board board = boards[kValues * band + v];
      BitCounts<Board, 2> rowsOfColumn;
      for (int r = 0; r < 3; ++r) {
        rowsOfColumn.add(board >> 9 * r & kRow);
      }
      twice |= rowsOfColumn.atLeast(2) << 9 * band;
    }
    pieces.columnsTwice[v] = twice;
  }
}

// Takes `cells` from the nine boards; returns the values (bit v) whose board
// held one of them.
inline std::uint32_t takeOneByOne(Board* boards, Board cells) {
  std::uint32_t changed = 0;
  for (int v = 0; v < kValues; ++v) {
    changed |= static_cast<std::uint32_t>((boards[v] & cells) != 0) << v;
    boards[v] &= ~cells;
  }
  return changed;
}

// The cells of the nine boards of a band that one board or more holds
// (`once`), and two or more (`twice`).
struct CellCounts {
  Board once, twice;
};
inline CellCounts countOneByOne(const Board* boards) {
  BitCounts<Board, 2> counts;
  for (int v = 0; v < kValues; ++v) {
    counts.add(boards[v]);
  }
  return {counts.atLeast(1), counts.atLeast(2)};
}

// The values (bit v) whose board has bit `bit`.
inline unsigned valuesAtOneByOne(const Board* boards, int bit) {
  unsigned values = 0;
  for (int v = 0; v < kValues; ++v) {
    values |= (boards[v] >> bit & 1) << v;
  }
  return values;
}

}  // namespace sudoku::band_boards

// take, count, valuesAt, pieces and matchColumns for the processor built for:
// the build puts one platform folder (x86_64/ or portable/) on the include
// path.
#include "band_board_operations.h"
