/*
 * Bounds-checks the indices given to the state's accessors, marks the givens from the values, and
 * copies both lists into the matrices; markGivens must run before buildGrids, or the matrices lack
 * the given marks.
 */
#include "program/puzzle_state.h"

#include <cstdlib>

#include "console/failures.h"

namespace sudoku {

std::size_t PuzzleState::checkedIndex(int index, int last) const {
  if (index < 0 || index > last) {
    if (checksIndices(profile)) {
      raiseFailure(FailureNumber::subscriptOutOfRange, CallSite::storeNumber);
    }
    std::abort();  // never reached: callers of the second profile stay inside
  }
  return static_cast<std::size_t>(index);
}

void markGivens(PuzzleState& state, const StatementCheck& checkStatement) {
  for (int p = 1; p <= kLastPosition; ++p) {
    checkStatement();
    // A zero cell keeps whatever mark it had; nothing is reset here.
    if (state.value(p) != 0) {
      state.mark(p) = kGivenMark;
    }
  }
}

void buildGrids(PuzzleState& state, const StatementCheck& checkStatement) {
  for (int p = 1; p <= kLastPosition; ++p) {
    checkStatement();
    // Position 14, for example, lands in row 13 / 9 + 1 = 2, column 14 - 9 = 5.
    state.gridValue(rowOf(p), columnOf(p)) = state.value(p);
    state.gridMark(rowOf(p), columnOf(p)) = state.mark(p);
  }
}

}  // namespace sudoku
