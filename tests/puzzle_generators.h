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

// The odd values of the odd sweep: none is a whole 1 to 9, so none excludes
// anything.
inline constexpr std::array<float, 6> kSweepOddValues{2.5f, 0.5f, -0.4f, 7.5f, -58.0f, 100.0f};

// Puzzle `index` of the odd sweep with seed `seed`: 8 to 24 distinct givens
// at random cells (not cut from a filling), one to four of kSweepOddValues at
// random empty cells, and at every fourth index or so one value given again
// in a unit that holds it. Every one has a unit that demands no value.
Givens oddSweepPuzzle(std::uint64_t seed, std::uint64_t index);

// The two kinds of the sweep, and the one step of a climb from a puzzle of
// either kind: one given moved to an empty cell, one added or one removed,
// chosen by the seed and the step's number alone. A distinct puzzle stays
// one of distinct givens 1 to 9; an odd puzzle may gain or lose odd values
// and repeated givens.
enum class SweepKind { distinct, odd };
Givens sweepPuzzleOf(SweepKind kind, std::uint64_t seed, std::uint64_t index);
Givens climbStep(SweepKind kind, const Givens& from, std::uint64_t seed, std::uint64_t step);

// A climbed puzzle made again: puzzle `index` of the sweep of `kind` with
// seed `seed`, and the climb's steps `kept` (its seed `climbSeed`) applied in
// turn.
Givens climbedPuzzle(SweepKind kind, std::uint64_t seed, std::uint64_t index,
                     std::uint64_t climbSeed, const std::vector<std::uint64_t>& kept);

}  // namespace sudoku::test
