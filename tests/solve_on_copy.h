// The program's solvePuzzle on a compiled copy of the engine's search named,
// so that tests run both copies through the program's path.
#pragma once

#include "engine/search.h"
#include "program/solve_puzzle.h"

namespace sudoku {

inline void solvePuzzle(PuzzleState& state, const StatementCheck& checkStatement, SearchCopy copy) {
  writeEndState(state,
                engine::firstFillingOfGivens(givensOf(state), probeOf(checkStatement), copy));
}

}  // namespace sudoku
