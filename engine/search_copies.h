// The copies of the search that search.cpp is compiled into: one for every
// processor, and on x86-64 one with the bit-count instruction. solvePuzzle
// (search_copies.cpp in the platform folder) chooses between them.
#pragma once

#include "console/statement_check.h"
#include "program/puzzle_state.h"

namespace sudoku::baseline {
// solvePuzzle's search, for every processor of the architecture.
void solve(PuzzleState& state, const StatementCheck& checkStatement);
}  // namespace sudoku::baseline

namespace sudoku::with_bit_count {
// The same search with the bit-count instruction. REQUIRES:
// hasBitCountInstruction(); built on x86-64 only.
void solve(PuzzleState& state, const StatementCheck& checkStatement);
}  // namespace sudoku::with_bit_count
