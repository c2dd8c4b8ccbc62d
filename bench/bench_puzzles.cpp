#include "bench/bench_puzzles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <random>

namespace sudoku::bench {

namespace {

// A random complete filling: the standard pattern with its values relabelled
// and its rows and columns shuffled within bands and stacks, and the bands and
// stacks shuffled.
template <class Random>
std::array<int, 81> randomFilling(Random& random) {
  std::array<int, 9> label{}, rows{}, columns{};
  std::iota(label.begin(), label.end(), 1);
  std::shuffle(label.begin(), label.end(), random);
  auto shuffledLines = [&random](std::array<int, 9>& lines) {
    std::array<int, 3> groups{0, 1, 2};
    std::shuffle(groups.begin(), groups.end(), random);
    for (int g = 0; g < 3; ++g) {
      std::array<int, 3> inner{0, 1, 2};
      std::shuffle(inner.begin(), inner.end(), random);
      for (int i = 0; i < 3; ++i) {
        lines[g * 3 + i] = groups[g] * 3 + inner[i];
      }
    }
  };
  shuffledLines(rows);
  shuffledLines(columns);
  std::array<int, 81> filling{};
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 9; ++c) {
      const int pr = rows[r], pc = columns[c];
      filling[r * 9 + c] = label[(pr * 3 + pr / 3 + pc) % 9];
    }
  }
  return filling;
}

template <class Random>
test::Givens keepCells(const std::array<int, 81>& filling, int givens, Random& random) {
  std::array<int, 81> cells{};
  std::iota(cells.begin(), cells.end(), 0);
  std::shuffle(cells.begin(), cells.end(), random);
  test::Givens g{};
  for (int i = 0; i < givens; ++i) {
    g[cells[i] + 1] = float(filling[cells[i]]);
  }
  return g;
}

// Givens at random cells with random values 1 to 9, each kept only when no
// given of its row, column or box holds the value already.
template <class Random>
test::Givens placeWithoutClash(int givens, Random& random) {
  std::uniform_int_distribution<int> cellOf(0, 80), valueOf(1, 9);
  test::Givens g{};
  for (int placed = 0; placed < givens;) {
    const int cell = cellOf(random), value = valueOf(random);
    const int row = cell / 9, column = cell % 9;
    bool clash = g[cell + 1] != 0;
    for (int other = 0; other < 81 && !clash; ++other) {
      const int r = other / 9, c = other % 9;
      const bool peer = r == row || c == column || (r / 3 == row / 3 && c / 3 == column / 3);
      clash = peer && g[other + 1] == float(value);
    }
    if (!clash) {
      g[cell + 1] = float(value);
      ++placed;
    }
  }
  return g;
}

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

}  // namespace

test::Givens sweepPuzzle(std::uint64_t seed, std::uint64_t index) {
  SplitMix random(SplitMix(seed)() ^ index);
  random();  // the seed and the index mixed before the first draw
  std::uniform_int_distribution<int> givens(7, 16);
  if (index % 2 == 0) {
    return placeWithoutClash(givens(random), random);
  }
  const std::array<int, 81> filling = randomFilling(random);
  return keepCells(filling, givens(random), random);
}

std::vector<test::Givens> sparsePuzzles(std::uint32_t seed, int count, int givens) {
  std::mt19937 random(seed);
  std::vector<test::Givens> puzzles;
  for (int n = 0; n < count; ++n) {
    puzzles.push_back(keepCells(randomFilling(random), givens, random));
  }
  return puzzles;
}

std::vector<test::Givens> oddGivenPuzzles(std::uint32_t seed, int count) {
  constexpr std::array<float, 3> kOdd{2.5f, 10.0f, -3.0f};
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> position(1, 81), howMany(1, 4), kind(0, 2);
  std::vector<test::Givens> puzzles;
  for (int n = 0; n < count; ++n) {
    const std::array<int, 81> filling = randomFilling(random);
    test::Givens g = keepCells(filling, 20, random);
    for (int i = howMany(random); i > 0; --i) {
      g[position(random)] = kOdd[kind(random)];
    }
    puzzles.push_back(g);
  }
  return puzzles;
}

}  // namespace sudoku::bench
