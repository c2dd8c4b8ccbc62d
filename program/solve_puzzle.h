// The program's search: the state's givens handed to the engine, with the
// statement check as its break probe, and the answer written back as the
// end state of the views.
#pragma once

#include <sudoku/engine.h>

#include "console/statement_check.h"
#include "program/puzzle_state.h"

namespace sudoku {

// Fills the non-given cells with the first filling, in the lexicographic order
// of the non-given cells' values taken by position, in which every non-given
// cell differs from every other cell of its row, column and box; givens are
// never tested against one another and never changed.
//   Found:    heading "SUDOKU oplossing :", resultColour = solvedColour, every
//             non-given cell a whole 1 to 9 with mark 2, lists and matrices.
//   None:     heading "SUDOKU oplossing : GEEN", resultColour = blankColour,
//             every non-given cell 0 with mark 0, lists and matrices.
// The statement check runs at every step of the search; what its step throws
// leaves the search and this call before the end state is written.
// REQUIRES: markGivens and buildGrids have run.
void solvePuzzle(PuzzleState& state, const StatementCheck& checkStatement);

// The parts of solvePuzzle, for callers that run the search themselves:
// the engine's givens (the given cells' values, 0 at the others), the
// statement check as a break probe (its step never stops the search, it
// runs the check, which may throw), and the end state from the answer.
// REQUIRES for writeEndState: the answer is found or none, for givensOf(state).
engine::Givens givensOf(const PuzzleState& state);
engine::BreakProbe probeOf(const StatementCheck& checkStatement);
void writeEndState(PuzzleState& state, const engine::Answer& answer);

inline constexpr const char* kSolvedHeading = "SUDOKU oplossing :";
inline constexpr const char* kUnsolvedHeading = "SUDOKU oplossing : GEEN";

}  // namespace sudoku
