#include "program/solve_puzzle.h"

#include "console/contract.h"

namespace sudoku {

engine::Givens givensOf(const PuzzleState& state) {
  // Every value read, the marks choosing: a loop without a branch, which
  // the compiler turns into a few vector instructions.
  engine::Givens givens;
  for (int cell = 0; cell < SUDOKU_CELLS; ++cell) {
    const int p = positionOfCell(cell);
    const float value = state.values[p];
    givens[cell] = state.marks[p] == kGivenMark ? value : 0.0f;
  }
  return givens;
}

engine::BreakProbe probeOf(const StatementCheck& checkStatement) {
  return engine::BreakProbe{checkStatement.trigger(), [&checkStatement] {
                              checkStatement();
                              return false;
                            }};
}

void writeEndState(PuzzleState& state, const engine::Answer& answer) {
  SUDOKU_REQUIRE(answer.outcome == engine::Outcome::found ||
                 answer.outcome == engine::Outcome::none);
  const bool found = answer.outcome == engine::Outcome::found;
  const float mark = found ? kPlacedMark : kEmptyMark;
  // Cell by cell in reading order, as the matrices are laid out too.
  for (int row = 1, cell = 0; row <= kLastRow; ++row) {
    for (int column = 1; column <= kLastColumn; ++column, ++cell) {
      const int p = positionOfCell(cell);
      if (state.marks[p] == kGivenMark) {
        continue;
      }
      const float value = found ? static_cast<float>(answer.filling[cell]) : 0.0f;
      state.values[p] = value;
      state.marks[p] = mark;
      state.gridValues[row][column] = value;
      state.gridMarks[row][column] = mark;
    }
  }
  state.heading = found ? kSolvedHeading : kUnsolvedHeading;
  state.resultColour = found ? state.solvedColour : state.blankColour;
}

void solvePuzzle(PuzzleState& state, const StatementCheck& checkStatement) {
  writeEndState(state, engine::firstFillingOfGivens(givensOf(state), probeOf(checkStatement)));
}

}  // namespace sudoku
