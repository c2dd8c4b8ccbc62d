// The operations of band_boards.h on processors without the x86-64 vector
// operations: the one-by-one forms. Included by band_boards.h only, after the
// boards' vocabulary and one-by-one forms.
#pragma once

#include <cstdint>

#include "engine/band_boards.h"
namespace sudoku::band_boards {

inline std::uint32_t take(Board* boards, Board cells) {
  return takeOneByOne(boards, cells);
}

inline CellCounts count(const Board* boards) {
  return countOneByOne(boards);
}

inline unsigned valuesAt(const Board* boards, int bit) {
  return valuesAtOneByOne(boards, bit);
}

inline void pieces(const Board* boards, ValuePieces& pieces) {
  piecesOneByOne(boards, pieces);
}

inline void matchColumns(const ValuePieces& pieces, ColumnMatching& matching) {
  matchColumnsOneByOne(pieces, matching);
}

}  // namespace sudoku::band_boards
