// The generator's puzzles, checked by the plain count of the tests (which
// shares no code with the engine): one filling, no given to spare, symmetric
// when asked, and the same puzzles for a seed on any machine and any number
// of threads.
#include "batch/puzzle_generator.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/independent_search.h"
#include "tests/test_puzzles.h"

namespace sudoku::batch {
namespace {

using engine::Grid;

test::Givens givensOf(const Grid& grid) {
  test::Givens givens{};
  for (int i = 0; i < 81; ++i) {
    givens[i + 1] = grid[i];
  }
  return givens;
}

std::string lineOf(const Grid& grid) {
  std::string line;
  for (const std::uint8_t value : grid) {
    line += value == 0 ? '.' : static_cast<char>('0' + value);
  }
  return line;
}

// The number of fillings up to 2 by the plain count.
int plainCount(const Grid& grid) {
  const test::PlainCount count = test::countFillingsPlainly(givensOf(grid), 2, 50'000'000);
  EXPECT_TRUE(count.finished);
  return count.fillings;
}

void expectUniqueAndMinimal(const GeneratedPuzzle& made) {
  SCOPED_TRACE(lineOf(made.puzzle));
  const test::PlainCount count = test::countFillingsPlainly(givensOf(made.puzzle), 2, 50'000'000);
  ASSERT_TRUE(count.finished);
  ASSERT_EQ(count.fillings, 1);
  for (int i = 0; i < 81; ++i) {
    ASSERT_EQ(count.first[i + 1], made.filling[i]) << "the filling handed back, at cell " << i;
    if (made.puzzle[i] != 0) {
      Grid opened = made.puzzle;
      opened[i] = 0;
      EXPECT_EQ(plainCount(opened), 2) << "given " << i << " is to spare";
    }
  }
}

struct GeneratorRun {
  std::uint64_t seed;
  Symmetry symmetry;
  int puzzles;
};

// A few hundred puzzles over several seeds, each mode.
TEST(PuzzleGenerator, EveryPuzzleHasOneFillingAndNoGivenToSpare) {
  const int scale = test::kSanitized ? 1 : 4;
  const GeneratorRun runs[] = {
      {1, Symmetry::none, 25 * scale},        {2, Symmetry::none, 25 * scale},
      {20270101, Symmetry::none, 25 * scale}, {1, Symmetry::halfTurn, 10 * scale},
      {3, Symmetry::halfTurn, 10 * scale},    {~0ull, Symmetry::halfTurn, 10 * scale}};
  for (const GeneratorRun& run : runs) {
    SCOPED_TRACE("seed " + std::to_string(run.seed));
    for (int k = 0; k < run.puzzles; ++k) {
      const GeneratedPuzzle made = generatePuzzle(run.seed, k, run.symmetry);
      expectUniqueAndMinimal(made);
      if (run.symmetry == Symmetry::halfTurn) {
        for (int i = 0; i < 81; ++i) {
          ASSERT_EQ(made.puzzle[i] != 0, made.puzzle[80 - i] != 0) << lineOf(made.puzzle);
        }
      }
    }
  }
}

// Puzzles of seed 1 as this code made them: a compiler, a standard library or
// a machine that makes others breaks `--seed`.
TEST(PuzzleGenerator, SeedOneGivesThesePuzzles) {
  const struct {
    std::uint64_t index;
    Symmetry symmetry;
    const char* line;
  } cases[] = {
      {0, Symmetry::none,
       "...63...8.4.7....387...9.4...5.2...9.6..71...2.........581...3.9.....26.....63..."},
      {1, Symmetry::none,
       "2..5.1.....3...2..7.92......6...9...3.....5.1..1....98..5.286...2......4.7...31.."},
      {9999, Symmetry::none,
       ".3.....5...97.3..1.....4.8........7..9.1.....14.5.8..2..7...6.....3.9..4....8..2."},
      {0, Symmetry::halfTurn,
       "31....8...7.2..6....5.....9....98....2.6.5.3....47....8.....1....1..6.5...6....92"},
      {1, Symmetry::halfTurn,
       "29..6.7....14......4....1.5.832...................586.4.6....5......29....2.3..71"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lineOf(generatePuzzle(1, c.index, c.symmetry).puzzle), c.line) << c.index;
  }
}

// Puzzle k of a seed is the same made first, made after others, or made on
// one of several threads that share the work, and neighbouring puzzles differ.
TEST(PuzzleGenerator, EachPuzzleComesFromItsOwnStream) {
  constexpr int kPuzzles = 24;
  std::vector<Grid> inOrder;
  for (int k = 0; k < kPuzzles; ++k) {
    inOrder.push_back(generatePuzzle(7, k, Symmetry::none).puzzle);
  }
  EXPECT_EQ(generatePuzzle(7, 5, Symmetry::none).puzzle, inOrder[5]);
  for (int k = 1; k < kPuzzles; ++k) {
    EXPECT_NE(inOrder[k], inOrder[k - 1]);
  }

  std::vector<Grid> byThreads(kPuzzles);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &byThreads] {
      for (int k = kPuzzles - 1 - t; k >= 0; k -= 4) {
        byThreads[k] = generatePuzzle(7, k, Symmetry::none).puzzle;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(byThreads, inOrder);

  // A stream handed in: the puzzle is that of the item's stream.
  Random random = Random::forItem(7, 3);
  EXPECT_EQ(generatePuzzle(random, Symmetry::none).puzzle, inOrder[3]);
  EXPECT_NE(generatePuzzle(8, 3, Symmetry::none).puzzle, inOrder[3]);
}

}  // namespace
}  // namespace sudoku::batch
