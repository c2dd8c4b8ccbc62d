// The boards of the band grid (one per value and band, the nine of a band
// side by side in BandGrid): the operations that touch many at once, four
// boards at a time where the processor has 128-bit integer operations (every
// x86-64 has them), one by one elsewhere.
#pragma once

#include <array>
#include <cstdint>

#include "solver/cell_set.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
constexpr Board kWholeBand = (Board{1} << 27) - 1;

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
    const Board a = rows & kFirstBoxes, b = rows >> 3 & kFirstBoxes, c = rows >> 6 & kFirstBoxes;
    const Board rowsWithOne = (a ^ b ^ c) & ~(a & b & c);
    const Board c0 = columns & kRow, c1 = columns >> 9 & kRow, c2 = columns >> 18;
    const Board columnsInOneBand = (c0 ^ c1 ^ c2) & ~(c0 & c1 & c2);
    pieces.rows[v] = rows;
    pieces.columns[v] = columns;
    pieces.mustRows[v] = rows & (rowsWithOne | rowsWithOne << 3 | rowsWithOne << 6);
    pieces.mustColumns[v] = columns & columnsInOneBand * kColumn;
    Board twice = 0;
    for (int band = 0; band < 3; ++band) {
      const Board board = boards[kValues * band + v];
      const Board r0 = board & kRow, r1 = board >> 9 & kRow, r2 = board >> 18;
      twice |= ((r0 & r1) | ((r0 | r1) & r2)) << 9 * band;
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
  Board once = 0, twice = 0;
  for (int v = 0; v < kValues; ++v) {
    twice |= once & boards[v];
    once |= boards[v];
  }
  return {once, twice};
}

// The values (bit v) whose board has bit `bit`.
inline unsigned valuesAtOneByOne(const Board* boards, int bit) {
  unsigned values = 0;
  for (int v = 0; v < kValues; ++v) {
    values |= (boards[v] >> bit & 1) << v;
  }
  return values;
}

#if defined(__SSE2__)

inline std::uint32_t take(Board* boards, Board cells) {
  const __m128i taken = _mm_set1_epi32(static_cast<int>(cells));
  const __m128i zero = _mm_setzero_si128();
  __m128i* const low = reinterpret_cast<__m128i*>(boards);
  __m128i* const high = reinterpret_cast<__m128i*>(boards + 4);
  const __m128i first = _mm_loadu_si128(low), second = _mm_loadu_si128(high);
  // Bit v set where board v held none of the cells.
  const int untouched =
      _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(first, taken), zero))) |
      _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(second, taken), zero))) << 4;
  _mm_storeu_si128(low, _mm_andnot_si128(taken, first));
  _mm_storeu_si128(high, _mm_andnot_si128(taken, second));
  const Board last = boards[8];
  boards[8] = last & ~cells;
  return (~static_cast<std::uint32_t>(untouched) & 0xFF) |
         static_cast<std::uint32_t>((last & cells) != 0) << 8;
}

inline CellCounts count(const Board* boards) {
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(boards));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(boards + 4));
  __m128i once = _mm_or_si128(first, second), twice = _mm_and_si128(first, second);
  // The four lanes folded into one: neighbours first, then pairs.
  const auto fold = [&](auto shuffle) {
    const __m128i otherOnce = shuffle(once), otherTwice = shuffle(twice);
    twice = _mm_or_si128(_mm_or_si128(twice, otherTwice), _mm_and_si128(once, otherOnce));
    once = _mm_or_si128(once, otherOnce);
  };
  fold([](__m128i x) { return _mm_shuffle_epi32(x, 0xB1); });
  fold([](__m128i x) { return _mm_shuffle_epi32(x, 0x4E); });
  const Board last = boards[8];
  const Board folded = static_cast<Board>(_mm_cvtsi128_si32(once));
  return {folded | last, static_cast<Board>(_mm_cvtsi128_si32(twice)) | (folded & last)};
}

inline unsigned valuesAt(const Board* boards, int bit) {
  // Each board's bit moved to the top, where a movemask gathers it.
  const __m128i toTop = _mm_cvtsi32_si128(31 - bit);
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(boards));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(boards + 4));
  const int low = _mm_movemask_ps(_mm_castsi128_ps(_mm_sll_epi32(first, toTop))) |
                  _mm_movemask_ps(_mm_castsi128_ps(_mm_sll_epi32(second, toTop))) << 4;
  return static_cast<unsigned>(low) | (boards[8] >> bit & 1) << 8;
}

inline void pieces(const Board* boards, ValuePieces& pieces) {
  const auto mask = [](Board bits) { return _mm_set1_epi32(static_cast<int>(bits)); };
  const __m128i pieceStarts = mask(kPieceStarts), row = mask(kRow);
  const __m128i firstBoxes = mask(detail::kFirstBoxes);
  const auto rowPieces = [&](__m128i x) {
    return _mm_and_si128(_mm_or_si128(x, _mm_or_si128(_mm_srli_epi32(x, 1), _mm_srli_epi32(x, 2))),
                         pieceStarts);
  };
  const auto columnPieces = [&](__m128i x) {
    return _mm_and_si128(_mm_or_si128(x, _mm_or_si128(_mm_srli_epi32(x, 9), _mm_srli_epi32(x, 18))),
                         row);
  };
  // Columns with two or three cells in the band.
  const auto twicePieces = [&](__m128i x) {
    const __m128i r0 = _mm_and_si128(x, row), r1 = _mm_and_si128(_mm_srli_epi32(x, 9), row);
    const __m128i r2 = _mm_srli_epi32(x, 18);
    return _mm_or_si128(_mm_and_si128(r0, r1), _mm_and_si128(_mm_or_si128(r0, r1), r2));
  };
  // Exactly one of three: set in one of them, and not in all three.
  const auto one = [](__m128i a, __m128i b, __m128i c) {
    return _mm_andnot_si128(_mm_and_si128(a, _mm_and_si128(b, c)),
                            _mm_xor_si128(a, _mm_xor_si128(b, c)));
  };
  // Values 0 to 3, 4 to 7, and 5 to 8 (three of them twice).
  for (const int first : {0, 4, 5}) {
    const auto load = [&](int band) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(boards + kValues * band + first));
    };
    const __m128i x0 = load(0), x1 = load(1), x2 = load(2);
    const __m128i rows = _mm_or_si128(
        rowPieces(x0),
        _mm_or_si128(_mm_slli_epi32(rowPieces(x1), 1), _mm_slli_epi32(rowPieces(x2), 2)));
    const __m128i columns = _mm_or_si128(
        columnPieces(x0),
        _mm_or_si128(_mm_slli_epi32(columnPieces(x1), 9), _mm_slli_epi32(columnPieces(x2), 18)));
    const __m128i columnsTwice = _mm_or_si128(
        twicePieces(x0),
        _mm_or_si128(_mm_slli_epi32(twicePieces(x1), 9), _mm_slli_epi32(twicePieces(x2), 18)));
    const __m128i rowsWithOne =
        one(_mm_and_si128(rows, firstBoxes), _mm_and_si128(_mm_srli_epi32(rows, 3), firstBoxes),
            _mm_and_si128(_mm_srli_epi32(rows, 6), firstBoxes));
    const __m128i columnsInOneBand =
        one(_mm_and_si128(columns, row), _mm_and_si128(_mm_srli_epi32(columns, 9), row),
            _mm_srli_epi32(columns, 18));
    const __m128i mustRows = _mm_and_si128(
        rows, _mm_or_si128(rowsWithOne, _mm_or_si128(_mm_slli_epi32(rowsWithOne, 3),
                                                     _mm_slli_epi32(rowsWithOne, 6))));
    const __m128i mustColumns = _mm_and_si128(
        columns,
        _mm_or_si128(columnsInOneBand, _mm_or_si128(_mm_slli_epi32(columnsInOneBand, 9),
                                                    _mm_slli_epi32(columnsInOneBand, 18))));
    const auto store = [&](std::array<Board, kValues>& to, __m128i x) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to.data() + first), x);
    };
    store(pieces.rows, rows);
    store(pieces.columns, columns);
    store(pieces.mustRows, mustRows);
    store(pieces.mustColumns, mustColumns);
    store(pieces.columnsTwice, columnsTwice);
  }
}

inline void matchColumns(const ValuePieces& pieces, ColumnMatching& matching) {
  const auto mask = [](Board bits) { return _mm_set1_epi32(static_cast<int>(bits)); };
  const __m128i wholeBand = mask(detail::kWholeBand), row = mask(kRow);
  const __m128i firstColumns = mask(detail::kFirstColumns);
  const __m128i secondColumns = mask(detail::kFirstColumns << 1);
  const __m128i thirdColumns = mask(detail::kFirstColumns << 2);
  const auto nextBand = [&](__m128i x) {
    return _mm_and_si128(_mm_or_si128(_mm_srli_epi32(x, 9), _mm_slli_epi32(x, 18)), wholeBand);
  };
  const auto bandAfterNext = [&](__m128i x) {
    return _mm_and_si128(_mm_or_si128(_mm_srli_epi32(x, 18), _mm_slli_epi32(x, 9)), wholeBand);
  };
  const auto nextColumn = [&](__m128i x) {
    return _mm_or_si128(
        _mm_and_si128(_mm_srli_epi32(x, 1), _mm_or_si128(firstColumns, secondColumns)),
        _mm_and_si128(_mm_slli_epi32(x, 2), thirdColumns));
  };
  const auto columnAfterNext = [&](__m128i x) {
    return _mm_or_si128(
        _mm_and_si128(_mm_slli_epi32(x, 1), _mm_or_si128(secondColumns, thirdColumns)),
        _mm_and_si128(_mm_srli_epi32(x, 2), firstColumns));
  };
  for (const int first : {0, 4, 5}) {
    const auto load = [&](const std::array<Board, kValues>& from) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from.data() + first));
    };
    const __m128i x = load(pieces.columns), one = nextBand(x), other = bandAfterNext(x);
    const __m128i usable =
        _mm_and_si128(x, _mm_or_si128(_mm_and_si128(nextColumn(one), columnAfterNext(other)),
                                      _mm_and_si128(nextColumn(other), columnAfterNext(one))));
    const __m128i usable1 = nextBand(usable), usable2 = bandAfterNext(usable);
    const __m128i twice = _mm_and_si128(load(pieces.columnsTwice), usable);
    const __m128i more =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(usable, _mm_or_si128(usable1, usable2)),
                                  _mm_and_si128(usable1, usable2)),
                     _mm_or_si128(twice, _mm_or_si128(nextBand(twice), bandAfterNext(twice))));
    const auto store = [&](std::array<Board, kValues>& to, __m128i value) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to.data() + first), value);
    };
    store(matching.gone, _mm_andnot_si128(usable, x));
    store(matching.failed,
          _mm_andnot_si128(_mm_or_si128(usable, _mm_or_si128(usable1, usable2)), row));
    store(matching.single, _mm_andnot_si128(more, row));
  }
}

#else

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

#endif

}  // namespace sudoku::band_boards
