// The search as plain numbered steps, run exactly as written: the reference
// that the real search is compared with.
#pragma once

#include <cstdint>

#include "program/puzzle_state.h"

namespace sudoku::test {

// Runs the step-by-step search on `state` for at most `stepBudget` candidate
// steps (step 4). Returns false when the budget ran out first; the state is
// then half-way and of no use.
bool referenceSolve(PuzzleState& state, std::uint64_t stepBudget);

}  // namespace sudoku::test
