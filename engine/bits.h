// The bit operations of the grids and the search: sets of values, cells and
// units held one bit each, walked from the lowest bit up.
#pragma once

#include <bit>
#include <concepts>

namespace sudoku {

// Tells the compiler that a set is not empty. Every caller of lowestBit and
// highestBit walks a set it has just seen to be non-empty; saying so lets the
// compiler drop the answer for an empty set, which no caller reads. The
// sanitize build stops the program where an empty set reaches it.
template <std::unsigned_integral Bits>
constexpr void assumeNotEmpty(Bits bits) {
  if (bits == 0) {
    __builtin_unreachable();
  }
}

// The index of the lowest set bit. REQUIRES: bits != 0.
template <std::unsigned_integral Bits>
constexpr int lowestBit(Bits bits) {
  assumeNotEmpty(bits);
  return std::countr_zero(bits);
}

// The index of the highest set bit. REQUIRES: bits != 0.
template <std::unsigned_integral Bits>
constexpr int highestBit(Bits bits) {
  assumeNotEmpty(bits);
  return std::bit_width(bits) - 1;
}

// The set without its lowest bit: the step of a walk over a set.
template <std::unsigned_integral Bits>
constexpr Bits withoutLowest(Bits bits) {
  return Bits(bits & (bits - 1));
}

}  // namespace sudoku
