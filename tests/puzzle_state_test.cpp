/*
 * Checks the puzzle state's index arithmetic, the marks and grids derived from its values, and its
 * bounds-checked accessors. Positions run from 1 to 81 row by row, and the flat lists and the 9 by
 * 9 grids must agree cell for cell. Writes through an accessor are confirmed by reading the plain
 * array.
 */
#include "program/puzzle_state.h"

#include <gtest/gtest.h>

#include "console/failures.h"
#include "tests/case_table.h"

namespace sudoku::test {
namespace {

TEST(PuzzleState, PositionArithmetic) {
  struct Case {
    int position, row, column;
  };
  forEachCase({Case{1, 1, 1}, Case{9, 1, 9}, Case{10, 2, 1}, Case{41, 5, 5}, Case{80, 9, 8},
               Case{81, 9, 9}},
              [&](const Case& c) {
                EXPECT_EQ(rowOf(c.position), c.row) << c.position;
                EXPECT_EQ(columnOf(c.position), c.column) << c.position;
                EXPECT_EQ(positionOf(c.row, c.column), c.position) << c.position;
              });
  // Indexed by n from 1, so entry 0 is a filler. A start is the index just before the box: 5 gives
  // 3, and its box covers 4 to 6.
  const int starts[] = {0, 0, 0, 0, 3, 3, 3, 6, 6, 6};
  for (int n = 1; n <= 9; ++n) {
    EXPECT_EQ(boxStart(n), starts[n]) << n;
  }
}

TEST(PuzzleState, MarksAndGridsFollowTheValues) {
  PuzzleState state(Profile::first);
  state.values[5] = 0.4f;    // a fraction is a given
  state.values[12] = -0.0f;  // negative zero is empty
  state.values[81] = -3;
  const StatementCheck none;
  markGivens(state, none);
  // Runs after markGivens, because gridMarks is expected to equal the finished marks.
  buildGrids(state, none);
  for (int p = 1; p <= 81; ++p) {
    const bool given = p == 5 || p == 81;
    EXPECT_EQ(state.marks[p], given ? kGivenMark : kEmptyMark) << p;
    EXPECT_EQ(state.gridMarks[rowOf(p)][columnOf(p)], state.marks[p]) << p;
    EXPECT_EQ(state.gridValues[rowOf(p)][columnOf(p)], state.values[p]) << p;
  }
  EXPECT_EQ(state.gridMarks[1][5], kGivenMark);
  EXPECT_EQ(state.gridValues[9][9], -3.0f);
}

TEST(PuzzleState, FirstProfileChecksEveryIndex) {
  PuzzleState state(Profile::first);
  auto expectSubscriptFailure = [](auto access) {
    try {
      access();
      // Reached only when the access did not throw; it records the failure and goes on, so the
      // remaining accesses are still tried.
      ADD_FAILURE() << "no failure";
    } catch (const RunEnd& end) {
      EXPECT_EQ(end.kind, EndKind::failure);
      EXPECT_EQ(end.number, FailureNumber::subscriptOutOfRange);
    }
  };
  expectSubscriptFailure([&] { state.value(82) = 1; });
  expectSubscriptFailure([&] { state.mark(-1) = 1; });
  expectSubscriptFailure([&] { state.gridValue(10, 1) = 1; });
  expectSubscriptFailure([&] { state.gridMark(1, 10) = 1; });
  state.value(81) = 4;  // the last index is inside
  state.gridValue(9, 9) = 4;
  EXPECT_EQ(state.values[81], 4.0f);
  for (float v : state.values) {
    EXPECT_TRUE(v == 0 || v == 4);  // nothing stored by the refused accesses
  }
}

}  // namespace
}  // namespace sudoku::test
