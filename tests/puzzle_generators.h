// The seeded puzzle generators that the tests, the benchmarks and the corpus
// tool share: random fillings, puzzles cut from them, givens placed without a
// clash, and random and odd givens. A seed names the same puzzles everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace sudoku::test {

// Values by position 1 to 81 (index 0 unused).
using Givens = std::array<float, 82>;

// SplitMix64: a generator whose whole state is one word, so that every puzzle
// of a sweep starts from its own seed at no cost.
class SplitMix {
 public:
  using result_type = std::uint64_t;
  explicit SplitMix(std::uint64_t seed) : state_(seed) {}
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return ~result_type{0}; }
  result_type operator()() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

// Whether a random filling is also transposed, on one more draw, half the time.
enum class Transpose { never, halfTheTime };

// The three templates below draw from std::mt19937 or SplitMix (the only
// engines they are built for).
//
// A random complete filling: the standard pattern with its values relabelled,
// its rows and columns shuffled within bands and stacks, and the bands and
// stacks shuffled.
template <class Random>
Givens randomFilling(Random& random, Transpose transpose = Transpose::never);

// `count` cells of `filling`, taken in a random order; every other cell empty.
template <class Random>
Givens cutFromFilling(const Givens& filling, int count, Random& random);

// `count` givens 1 to 9 at random cells, each kept only where no given of its
// row, column or box holds the value (some such puzzles have no filling).
template <class Random>
Givens distinctGivens(Random& random, int count);

// Seeded random puzzles: `count` givens at random cells with random values
// 1 to 9 (often several solutions, sometimes none).
std::vector<Givens> randomPuzzles(std::uint32_t seed, int count, int givensPerPuzzle);

// Seeded random sparse puzzles of distinct givens: 7 to 16 distinctGivens
// each (some have no filling, most have many).
std::vector<Givens> distinctSparsePuzzles(std::uint32_t seed, int count);

// Seeded random puzzles whose givens include odd values: fractions, numbers
// outside 1 to 9, negative zero and equal givens in one unit.
std::vector<Givens> oddPuzzles(std::uint32_t seed, int count);

// `count` puzzles, each `givens` cells of a random filling (many fillings).
std::vector<Givens> cutPuzzles(std::uint32_t seed, int count, int givens);

// Puzzles of 20 cells of a random filling with one to four odd givens (2.5,
// 10, -3) at random cells. Odd givens exclude nothing, so the filling
// underneath still fits the other cells and every one has a filling; the
// units they sit in demand nothing.
std::vector<Givens> cutPuzzlesWithOddGivens(std::uint32_t seed, int count);

// Puzzle `index` of the sparse sweep with seed `seed`, made from the two
// alone: 7 to 16 distinct givens, at even indices distinctGivens (some have
// no filling), at odd indices cut from a random filling.
Givens sweepPuzzle(std::uint64_t seed, std::uint64_t index);

}  // namespace sudoku::test
