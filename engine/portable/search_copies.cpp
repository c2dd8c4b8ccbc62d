// The search on processors other than x86-64: one copy, the baseline, for
// either SearchCopy (no processor here has the x86-64 bit-count instruction).
#include "engine/search_copies.h"

#include "engine/search.h"

namespace sudoku {

bool hasBitCountInstruction() {
  return false;
}

void solvePuzzle(PuzzleState& state, const StatementCheck& checkStatement, SearchCopy) {
  baseline::solve(state, checkStatement);
}

void solvePuzzle(PuzzleState& state, const StatementCheck& checkStatement) {
  baseline::solve(state, checkStatement);
}

}  // namespace sudoku
