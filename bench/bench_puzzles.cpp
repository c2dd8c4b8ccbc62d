#include "bench/bench_puzzles.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <random>

namespace sudoku::bench {

namespace {

// A random complete filling: the standard pattern with its values relabelled
// and its rows and columns shuffled within bands and stacks, and the bands and
// stacks shuffled.
std::array<int, 81> randomFilling(std::mt19937& random) {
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

test::Givens keepCells(const std::array<int, 81>& filling, int givens, std::mt19937& random) {
  std::array<int, 81> cells{};
  std::iota(cells.begin(), cells.end(), 0);
  std::shuffle(cells.begin(), cells.end(), random);
  test::Givens g{};
  for (int i = 0; i < givens; ++i) {
    g[cells[i] + 1] = float(filling[cells[i]]);
  }
  return g;
}

}  // namespace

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
