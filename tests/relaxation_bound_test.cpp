// The bound over all candidates at once (engine/relaxation_bound.h): what it
// refutes, that it never refutes a grid that keeps a filling, and a trial of
// the walk that it alone ends.
#include "engine/relaxation_bound.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/candidate_grid.h"
#include "sudoku/engine.h"
#include "tests/case_table.h"
#include "tests/climbed_puzzles.h"
#include "tests/puzzle_generators.h"
#include "tests/test_puzzles.h"

namespace sudoku::test {
namespace {

// A grid by its open cells: (row, column, values), 1-based as printed, every
// other cell given; and the units that demand a value: (unit, value), units
// numbered as the engine does (rows 0 to 8, columns 9 to 17, boxes 18 to
// 26), values 1 to 9.
struct BoundCase {
  std::string what;
  std::vector<std::tuple<int, int, std::string>> cells;
  std::vector<std::pair<int, int>> demands;
  bool refuted;
};

TEST(RelaxationBound, RefutesWhatNoChoiceOfSharesReaches) {
  // The middle stack of a trial whose columns 5 and 6 hold 14 open cells for
  // 13 (unit, value) pairs (piece_counts.h draws it).
  const std::vector<std::tuple<int, int, std::string>> stack = {
      {1, 4, "3679"},   {1, 5, "3679"},    {1, 6, "3679"},   {2, 5, "12356789"}, {3, 5, "12356789"},
      {4, 5, "346789"}, {4, 6, "36789"},   {5, 5, "234689"}, {5, 6, "23689"},    {6, 5, "2346789"},
      {6, 6, "236789"}, {7, 5, "3467"},    {7, 6, "367"},    {8, 4, "34679"},    {8, 5, "1345679"},
      {8, 6, "135679"}, {9, 5, "1345679"}, {9, 6, "135679"}};
  auto looser = stack;
  std::get<2>(looser[6]) = "346789";  // row 4, column 6 may take a 4 too
  // Row 1 must take 1, 2 and 3, column 1 must take 1, 2 and 4, and they
  // meet in r1c1: the row leaves it only the 3, the column only the 2. Each
  // unit alone has a filling.
  const std::vector<std::tuple<int, int, std::string>> cross = {
      {1, 1, "123"}, {1, 5, "12"}, {1, 9, "12"}, {5, 1, "14"}, {9, 1, "14"}};
  auto roomier = cross;
  std::get<2>(roomier[3]) = "124";  // r5c1 may take the 2
  const std::vector<BoundCase> cases = {
      {"one cell", {{1, 1, "5"}}, {}, false},
      {"four cells of a column with three values",
       {{1, 2, "123"}, {4, 2, "12"}, {5, 2, "23"}, {9, 2, "13"}},
       {},
       true},
      {"three cells of a column with three values",
       {{1, 2, "123"}, {4, 2, "12"}, {9, 2, "13"}},
       {},
       false},
      {"a stack's columns and boxes that cannot hold its values", stack, {}, true},
      {"the same with one value more", looser, {}, false},
      {"a row and a column that demand what their shared cell cannot both give",
       cross,
       {{0, 1}, {0, 2}, {0, 3}, {9, 1}, {9, 2}, {9, 4}},
       true},
      {"the same, the column's 2 in another cell, its 4 no longer demanded",
       roomier,
       {{0, 1}, {0, 2}, {0, 3}, {9, 1}, {9, 2}},
       false},
      {"the same cells, nothing demanded", cross, {}, false},
      {"a row whose two cells take the two values it demands",
       {{1, 1, "12"}, {1, 2, "12"}},
       {{0, 1}, {0, 2}},
       false},
      {"a row that demands a value none of its cells takes",
       {{1, 1, "12"}, {1, 2, "12"}},
       {{0, 3}},
       true},
      {"a row that demands two values where one cell takes both",
       {{1, 1, "12"}, {1, 2, "3"}, {2, 1, "4"}},
       {{0, 1}, {0, 2}},
       true},
      {"the same, a second cell taking one of them",
       {{1, 1, "12"}, {1, 2, "23"}},
       {{0, 1}, {0, 2}},
       false},
  };
  forEachCase(cases, [](const BoundCase& c) {
    std::array<ValueMask, kCells> values{};
    CellSet open = 0;
    for (const auto& [row, column, digits] : c.cells) {
      const int cell = 9 * (row - 1) + column - 1;
      open |= CellSet{1} << cell;
      for (const char d : digits) {
        values[cell] |= ValueMask(1u << (d - '1'));
      }
    }
    std::array<std::uint32_t, kValues> demanding{};
    for (const auto& [unit, value] : c.demands) {
      demanding[value - 1] |= 1u << unit;
    }
    EXPECT_EQ(relaxationRefutes(values, open, demanding), c.refuted);
    const RelaxationBound bound = relaxationBound(values, open, demanding);
    EXPECT_EQ(bound.filling, double(c.cells.size() + c.demands.size()));
  });
}

// Grids that keep a filling are never refuted: random fillings, some cells
// placed, the others open with their value and random others, and units
// demanding, now and then, the value the filling gives them in an open cell.
TEST(RelaxationBound, NeverRefutesWhereAFillingFits) {
  std::mt19937 random(20270103);
  for (int n = 0; n < (kSanitized ? 40 : 400); ++n) {
    std::array<int, 81> filling{};
    const Givens given = randomFilling(random);
    for (int cell = 0; cell < 81; ++cell) {
      filling[cell] = static_cast<int>(given[cell + 1]) - 1;
    }
    std::array<ValueMask, kCells> values{};
    CellSet open = 0;
    std::array<std::uint32_t, kValues> demanding{};
    const unsigned placedOf8 = random() % 8, extraOf16 = random() % 8, demandOf8 = random() % 9;
    for (int cell = 0; cell < 81; ++cell) {
      if (random() % 8 < placedOf8) {
        continue;
      }
      open |= CellSet{1} << cell;
      values[cell] = ValueMask(1u << filling[cell]);
      for (int v = 0; v < 9; ++v) {
        if (random() % 16 < extraOf16) {
          values[cell] |= ValueMask(1u << v);
        }
      }
      for (const int unit : {rowUnit(cell), columnUnit(cell), boxUnit(cell)}) {
        if (random() % 8 < demandOf8) {
          demanding[filling[cell]] |= 1u << unit;
        }
      }
    }
    const RelaxationBound bound = relaxationBound(values, open, demanding);
    ASSERT_GE(bound.most, bound.filling * (1 - 1e-9)) << "case " << n;
    ASSERT_FALSE(relaxationRefutes(values, open, demanding)) << "case " << n;
  }
}

// With the bound at every settle, narrowing still keeps a filling's values,
// beside odd givens: parts of random fillings settled, then completed one
// value at a time.
TEST(RelaxationBound, KeepsEveryValueOfAFillingInTheGrid) {
  std::mt19937 random(20270104);
  for (int n = 0; n < (kSanitized ? 4 : 30); ++n) {
    const Givens given = randomFilling(random);
    Givens givens{};
    std::array<int, 81> order{};
    for (int cell = 0; cell < 81; ++cell) {
      order[cell] = cell;
    }
    std::shuffle(order.begin(), order.end(), random);
    const int givenCount = 12 + n % 20;
    for (int k = 0; k < givenCount; ++k) {
      givens[order[k] + 1] = k % 5 == 0 ? 2.5f : given[order[k] + 1];
    }
    CandidateGrid grid = CandidateGrid::start(engineGivens(givens)).withRelaxation(0);
    for (int k = givenCount; k <= 81; ++k) {
      ASSERT_TRUE(grid.settle()) << "case " << n << " after " << k << " cells";
      if (k == 81) {
        break;
      }
      const int cell = order[k];
      const int value = static_cast<int>(given[cell + 1]) - 1;
      if (grid.isOpen(cell)) {
        ASSERT_NE(grid.candidates(cell) >> value & 1, 0) << "case " << n << " cell " << cell;
        grid.place(cell, value);
      } else {
        ASSERT_EQ(grid.valueOf(cell), value) << "case " << n << " cell " << cell;
      }
    }
  }
}

// A trial that held the walk of a climbed odd puzzle (sweep seed 1, index
// 5916500, climb seed 1000) for 65,000 steps: its first 27 cells as its
// first filling has them, then r4c1 = 2. Its rules,
// the piece counts among them, leave it open; the bound sees that it has no
// filling.
TEST(RelaxationBound, EndsATrialThatTheOtherRulesLeaveOpen) {
  const Givens puzzle = climbedPuzzles(SweepKind::odd).at(6);
  const engine::Answer first = engine::firstFillingOfGivens(engineGivens(puzzle));
  ASSERT_EQ(first.outcome, engine::Outcome::found);
  Givens trial = puzzle;
  for (int cell = 0; cell < 27; ++cell) {
    if (puzzle[cell + 1] == 0) {
      trial[cell + 1] = first.filling[cell];
    }
  }
  ASSERT_EQ(trial[28], 0);
  trial[28] = 2;
  EXPECT_TRUE(CandidateGrid::start(engineGivens(trial)).withPieceCounts().settle());
  EXPECT_FALSE(CandidateGrid::start(engineGivens(trial)).withRelaxation(0).settle());
}

}  // namespace
}  // namespace sudoku::test
