// The nine boards of one band (one per value, side by side in BandGrid):
// the two operations that touch all nine at once, four boards at a time
// where the processor has 128-bit integer operations (every x86-64 has
// them), one by one elsewhere.
#pragma once

#include <cstdint>

#include "solver/cell_set.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sudoku::band_boards {

using Board = std::uint32_t;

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

inline unsigned valuesAt(const Board* boards, int bit) {
  // Each board's bit moved to the top, where a movemask gathers it.
  const __m128i toTop = _mm_cvtsi32_si128(31 - bit);
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(boards));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(boards + 4));
  const int low = _mm_movemask_ps(_mm_castsi128_ps(_mm_sll_epi32(first, toTop))) |
                  _mm_movemask_ps(_mm_castsi128_ps(_mm_sll_epi32(second, toTop))) << 4;
  return static_cast<unsigned>(low) | (boards[8] >> bit & 1) << 8;
}

#else

inline std::uint32_t take(Board* boards, Board cells) {
  return takeOneByOne(boards, cells);
}

inline unsigned valuesAt(const Board* boards, int bit) {
  return valuesAtOneByOne(boards, bit);
}

#endif

}  // namespace sudoku::band_boards
