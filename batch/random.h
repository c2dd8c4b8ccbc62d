// The batch modes' random numbers: xoshiro256** seeded through SplitMix64,
// with its own reduction to a range and its own shuffle, so that a seed gives
// the same numbers with every compiler and standard library (the standard
// distributions and std::shuffle differ between implementations).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace sudoku::batch {

// SplitMix64's finaliser: a bijection of 64-bit words that mixes every bit
// into every other.
constexpr std::uint64_t mixBits(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

class Random {
 public:
  // The state is four successive SplitMix64 words from `seed`; they are never
  // all zero, since SplitMix64 gives 0 for one counter value at most.
  explicit constexpr Random(std::uint64_t seed) {
    std::uint64_t counter = seed;
    for (std::uint64_t& word : state_) {
      counter += kGamma;
      word = mixBits(counter);
    }
  }

  // The stream of item `index` (a puzzle, say) of a run seeded `seed`: made
  // from the two alone, so that the item is the same whichever thread makes it
  // and however many items the run makes before it.
  static constexpr Random forItem(std::uint64_t seed, std::uint64_t index) {
    return Random(mixBits(seed + kGamma) ^ mixBits(index ^ kItemSalt));
  }

  // The next 64 random bits (xoshiro256**).
  constexpr std::uint64_t next() {
    const std::uint64_t result = rotateLeft(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotateLeft(state_[3], 45);
    return result;
  }

  // A whole number from 0 to bound - 1, each equally likely: the top 32 bits
  // scaled by multiplication, draws that would favour some values rejected
  // (Lemire's method). REQUIRES: bound >= 1.
  constexpr std::uint32_t below(std::uint32_t bound) {
    assert(bound >= 1);
    std::uint64_t product = (next() >> 32) * bound;
    auto low = static_cast<std::uint32_t>(product);
    if (low < bound) {
      const std::uint32_t threshold = static_cast<std::uint32_t>(0u - bound) % bound;
      while (low < threshold) {
        product = (next() >> 32) * bound;
        low = static_cast<std::uint32_t>(product);
      }
    }
    return static_cast<std::uint32_t>(product >> 32);
  }

  // Puts `items` in a random order, each order equally likely (Fisher-Yates,
  // from the back).
  template <class T>
  constexpr void shuffle(std::span<T> items) {
    for (std::size_t i = items.size(); i > 1; --i) {
      const std::size_t j = below(static_cast<std::uint32_t>(i));
      std::swap(items[i - 1], items[j]);
    }
  }

 private:
  static constexpr std::uint64_t kGamma = 0x9e3779b97f4a7c15u;
  static constexpr std::uint64_t kItemSalt = 0x6a09e667f3bcc909u;

  static constexpr std::uint64_t rotateLeft(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
  }

  std::uint64_t state_[4]{};
};

}  // namespace sudoku::batch
