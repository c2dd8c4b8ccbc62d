// The backtracking search that fills the non-given cells.
#pragma once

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
// REQUIRES: markGivens and buildGrids have run.
void solvePuzzle(PuzzleState& state, const StatementCheck& checkStatement);

// The search is compiled twice: for every x86-64 processor, and with the
// bit-count instruction that most of them have. solvePuzzle runs the second
// where the processor has it (hasBitCountInstruction); this form runs the copy
// named, so that tests run both. REQUIRES for withBitCount:
// hasBitCountInstruction().
enum class SearchCopy { baseline, withBitCount };
void solvePuzzle(PuzzleState& state, const StatementCheck& checkStatement, SearchCopy copy);
bool hasBitCountInstruction();

inline constexpr const char* kSolvedHeading = "SUDOKU oplossing :";
inline constexpr const char* kUnsolvedHeading = "SUDOKU oplossing : GEEN";

}  // namespace sudoku
