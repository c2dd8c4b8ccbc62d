/*
 * Fills the open cells in order of position by backtracking, stepping over givens in both
 * directions. The three tests read only gridValues, so lists and grids must agree before the call
 * and are written together. True means the search ended, solved or not; heading tells which.
 */
#include "tests/reference_search.h"

#include "program/solve_puzzle.h"

namespace sudoku::test {

bool referenceSolve(PuzzleState& s, std::uint64_t stepBudget) {
  // The lists and matrices, indexed as the steps index them.
  auto& values = s.values;
  auto& marks = s.marks;
  auto& gridValues = s.gridValues;
  auto& gridMarks = s.gridMarks;
  int k, r = 0, c = 0;
  std::uint64_t steps = 0;
  // 1. Start.
  k = 0;
step2:  // Advance.
  if (k == 81) {
    s.heading = kSolvedHeading;
    s.resultColour = s.solvedColour;
    return true;
  }
  k = k + 1;
  if (marks[k] == kGivenMark) {
    goto step2;
  }
step3:  // Locate.
  r = rowOf(k);
  c = columnOf(k);
step4:  // Next candidate.
  if (++steps > stepBudget) {
    return false;
  }
  // A cell returned to keeps its value, so trying resumes there: 4 goes on to 5, while 9 has
  // nothing left.
  if (values[k] == 9) {
    goto step9;
  }
  values[k] = values[k] + 1;
  gridValues[r][c] = values[k];
  // 5. Column test.
  for (int i = 1; i <= 9; ++i) {
    if (i != r && gridValues[r][c] == gridValues[i][c]) {
      goto step4;
    }
  }
  // 6. Row test.
  for (int j = 1; j <= 9; ++j) {
    if (j != c && gridValues[r][c] == gridValues[r][j]) {
      goto step4;
    }
  }
  // 7. Box test.
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      const int bi = boxStart(r) + i, bj = boxStart(c) + j;
      if (!(bi == r && bj == c) && gridValues[r][c] == gridValues[bi][bj]) {
        goto step4;
      }
    }
  }
  // 8. Place.
  gridMarks[r][c] = kPlacedMark;
  marks[k] = gridMarks[r][c];
  goto step2;
step9:  // Retreat.
  // Cleared so that the old 9 blocks no later test and the next visit starts at 1.
  gridValues[r][c] = 0;
  values[k] = 0;
  gridMarks[r][c] = 0;
  marks[k] = 0;
step10:  // Back.
  // Tested before the decrement, so k never reaches 0, even when cell 1 is a given.
  if (k == 1) {
    s.heading = kUnsolvedHeading;
    s.resultColour = s.blankColour;
    return true;
  }
  k = k - 1;
  if (marks[k] == kGivenMark) {
    goto step10;
  }
  goto step3;
}

}  // namespace sudoku::test
