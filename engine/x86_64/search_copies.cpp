// The choice between the two copies of the search on x86-64: the one with the
// bit-count instruction where the processor has it, the baseline elsewhere.
#include "engine/search_copies.h"

#include "console/contract.h"
#include "engine/search.h"

namespace sudoku {

bool hasBitCountInstruction() {
  return __builtin_cpu_supports("popcnt");
}

void solvePuzzle(PuzzleState& state, const StatementCheck& checkStatement, SearchCopy copy) {
  SUDOKU_REQUIRE(copy != SearchCopy::withBitCount || hasBitCountInstruction());
  if (copy == SearchCopy::withBitCount) {
    with_bit_count::solve(state, checkStatement);
  } else {
    baseline::solve(state, checkStatement);
  }
}

void solvePuzzle(PuzzleState& state, const StatementCheck& checkStatement) {
  solvePuzzle(state, checkStatement,
              hasBitCountInstruction() ? SearchCopy::withBitCount : SearchCopy::baseline);
}

}  // namespace sudoku
