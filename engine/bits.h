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

// How many of the sets added hold each bit, counted up to kUpTo (at most
// four): the cells with one candidate or two, the pieces with three values.
// Each add is a few ands and ors on whole sets, with no branch and no loop
// over the bits, and the counts are plain members, which the compiler keeps
// in registers. `Bits` is any unsigned integer type, CellSet's 128 bits too.
template <class Bits, int kUpTo>
class BitCounts {
  static_assert(kUpTo >= 1 && kUpTo <= 4);

 public:
  constexpr void add(Bits set) {
    if constexpr (kUpTo >= 4) {
      four_ |= three_ & set;
    }
    if constexpr (kUpTo >= 3) {
      three_ |= two_ & set;
    }
    if constexpr (kUpTo >= 2) {
      two_ |= one_ & set;
    }
    one_ |= set;
  }
  // The bits that `n` or more of the sets hold. REQUIRES: 1 <= n <= kUpTo.
  constexpr Bits atLeast(int n) const {
    return n <= 1 ? one_ : n == 2 ? two_ : n == 3 ? three_ : four_;
  }
  // The bits that exactly `n` of them hold. REQUIRES: 1 <= n < kUpTo.
  constexpr Bits exactly(int n) const { return Bits(atLeast(n) & ~atLeast(n + 1)); }

 private:
  Bits one_{}, two_{}, three_{}, four_{};  // held by one set or more, two or more, ...
};

}  // namespace sudoku
