// The operations of band_boards.h four boards at a time, with the 128-bit
// integer operations that every x86-64 processor has (SSE2). Included by
// band_boards.h only, after the boards' vocabulary and one-by-one forms.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "engine/band_boards.h"

namespace sudoku::band_boards {

// Clears `cells` from the nine boards and returns a mask with bit v set where board v held at
// least one of them. With cells 0b110, a board 3 of 0b010 becomes 0 and sets bit 3, while a board
// 3 of 0b001 stays as it is and leaves the bit clear.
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
  // andnot inverts its first operand, so this is first & ~taken; swapping the operands would keep
  // just the cells meant to go.
  _mm_storeu_si128(low, _mm_andnot_si128(taken, first));
  _mm_storeu_si128(high, _mm_andnot_si128(taken, second));
  // The ninth board fits in neither register. Its old bits are kept in `last` because the result
  // still needs them after the write.
  const Board last = boards[8];
  boards[8] = last & ~cells;
  return (~static_cast<std::uint32_t>(untouched) & 0xFF) |
         static_cast<std::uint32_t>((last & cells) != 0) << 8;
}

// Finds the cells held by at least one board and those held by at least two. Each lane starts with
// boards v and v + 4, so a cell in boards 1 and 5 is already in `twice` before any folding.
inline CellCounts count(const Board* boards) {
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(boards));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(boards + 4));
  __m128i once = _mm_or_si128(first, second), twice = _mm_and_si128(first, second);
  // The four lanes folded into one: neighbours first, then pairs.
  const auto fold = [&](auto shuffle) {
    const __m128i otherOnce = shuffle(once), otherTwice = shuffle(twice);
    // `twice` must be updated first: it needs the `once` from before the merge, or every cell of
    // the other lane would count as a repeat.
    twice = _mm_or_si128(_mm_or_si128(twice, otherTwice), _mm_and_si128(once, otherOnce));
    once = _mm_or_si128(once, otherOnce);
  };
  // 0xB1 swaps lanes 0 with 1 and 2 with 3; 0x4E then swaps the halves. The groups merged are
  // disjoint each time, so no board is counted against itself, and lane 0 ends up covering all
  // eight.
  fold([](__m128i x) { return _mm_shuffle_epi32(x, 0xB1); });
  fold([](__m128i x) { return _mm_shuffle_epi32(x, 0x4E); });
  const Board last = boards[8];
  const Board folded = static_cast<Board>(_mm_cvtsi128_si32(once));
  return {folded | last, static_cast<Board>(_mm_cvtsi128_si32(twice)) | (folded & last)};
}

// The mask of values whose board has `bit` set, value v in bit v. Bit 26, for instance, is shifted
// left by 5 to reach the sign bit, 31.
inline unsigned valuesAt(const Board* boards, int bit) {
  // Each board's bit moved to the top, where a movemask gathers it.
  const __m128i toTop = _mm_cvtsi32_si128(31 - bit);
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(boards));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(boards + 4));
  const int low = _mm_movemask_ps(_mm_castsi128_ps(_mm_sll_epi32(first, toTop))) |
                  _mm_movemask_ps(_mm_castsi128_ps(_mm_sll_epi32(second, toTop))) << 4;
  return static_cast<unsigned>(low) | (boards[8] >> bit & 1) << 8;
}

// Summarises the 27 boards, nine per band, by value. A row piece lands at bit 9 * row + 3 * box +
// band, with row and box counted within the band, and a column piece at 9 * band + column.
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
    // A majority of the three rows: the first two both have the column, or one of them has it
    // along with the third.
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
    // A row with a piece in one box alone must use it. For band 1, row 0, box 2 the piece is bit
    // 7; it folds to bit 1 in rowsWithOne, and the shift by 6 brings it back to bit 7.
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

// Reads the columns and columnsTwice that pieces() fills, so that must run first. Within each
// stack, the three bands have to take three different columns.
inline void matchColumns(const ValuePieces& pieces, ColumnMatching& matching) {
  const auto mask = [](Board bits) { return _mm_set1_epi32(static_cast<int>(bits)); };
  const __m128i wholeBand = mask(kWholeBand), row = mask(kRow);
  const __m128i firstColumns = mask(detail::kFirstColumns);
  const __m128i secondColumns = mask(detail::kFirstColumns << 1);
  const __m128i thirdColumns = mask(detail::kFirstColumns << 2);
  // Lines up each band with the one after it, cyclically: band 0 sees band 1, and band 2 sees band
  // 0.
  const auto nextBand = [&](__m128i x) {
    return _mm_and_si128(_mm_or_si128(_mm_srli_epi32(x, 9), _mm_slli_epi32(x, 18)), wholeBand);
  };
  const auto bandAfterNext = [&](__m128i x) {
    return _mm_and_si128(_mm_or_si128(_mm_srli_epi32(x, 18), _mm_slli_epi32(x, 9)), wholeBand);
  };
  // The same turn within a stack: columns 0, 1 and 2 see columns 1, 2 and 0, never crossing into
  // another stack.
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
    // A piece stays if the other two bands can take the other two columns in either order. If
    // bands 0 and 1 both have just columns 0 and 1, band 2 loses those two and keeps column 2.
    const __m128i usable =
        _mm_and_si128(x, _mm_or_si128(_mm_and_si128(nextColumn(one), columnAfterNext(other)),
                                      _mm_and_si128(nextColumn(other), columnAfterNext(one))));
    // In the lowest nine bits, usable, usable1 and usable2 stand for bands 0, 1 and 2 of the same
    // column, which is why the results below are masked with `row`.
    const __m128i usable1 = nextBand(usable), usable2 = bandAfterNext(usable);
    const __m128i twice = _mm_and_si128(load(pieces.columnsTwice), usable);
    // Columns with more than one usable cell: usable in two bands, or in one band that has two or
    // three cells there.
    const __m128i more =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(usable, _mm_or_si128(usable1, usable2)),
                                  _mm_and_si128(usable1, usable2)),
                     _mm_or_si128(twice, _mm_or_si128(nextBand(twice), bandAfterNext(twice))));
    const auto store = [&](std::array<Board, kValues>& to, __m128i value) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to.data() + first), value);
    };
    store(matching.gone, _mm_andnot_si128(usable, x));
    // A column fails when no band has a usable piece for it.
    store(matching.failed,
          _mm_andnot_si128(_mm_or_si128(usable, _mm_or_si128(usable1, usable2)), row));
    // This means at most one usable cell, so a failed column has its bit set here as well;
    // `failed` tells the two cases apart.
    store(matching.single, _mm_andnot_si128(more, row));
  }
}

}  // namespace sudoku::band_boards
