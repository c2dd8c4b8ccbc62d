// The bit operations of the grids and the search: sets of values, cells and
// units held one bit each, walked from the lowest bit up.
#pragma once

#include <array>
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

// How many of the sets added hold each bit, counted up to kUpTo: the cells
// with one candidate or two, the pieces with three values. Each add is a few
// ands and ors on whole sets, with no branch and no loop over the bits.
// `Bits` is any unsigned integer type, CellSet's 128 bits too.
template <class Bits, int kUpTo>
class BitCounts {
 public:
  constexpr void add(Bits set) {
    for (int n = kUpTo - 1; n > 0; --n) {
      atLeast_[n] |= atLeast_[n - 1] & set;
    }
    atLeast_[0] |= set;
  }
  // The bits that `n` or more of the sets hold. REQUIRES: 1 <= n <= kUpTo.
  constexpr Bits atLeast(int n) const { return atLeast_[n - 1]; }
  // The bits that exactly `n` of them hold. REQUIRES: 1 <= n < kUpTo.
  constexpr Bits exactly(int n) const { return Bits(atLeast_[n - 1] & ~atLeast_[n]); }

 private:
  std::array<Bits, kUpTo> atLeast_{};
};

}  // namespace sudoku
