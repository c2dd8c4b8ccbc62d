// The two screen views of the grid: the puzzle view with the wait message
// before the search, and the result view after it, cell by cell.
#pragma once

#include "console/console.h"
#include "console/statement_check.h"
#include "program/puzzle_state.h"

namespace sudoku {

inline constexpr const char* kPuzzleHeading = "SUDOKU opgave    :";
inline constexpr const char* kWaitMessage = "Ogenblik aub...";
constexpr int kWaitRow = 23;

// Sets the heading and shows it on row 1, an empty row 2 and the puzzle on
// rows 3 to 11: givens in light green, every other cell in `blankColour`.
// Leaves the cursor at row 12, column 1.
void showPuzzleView(Console& console, PuzzleState& state, const StatementCheck& checkStatement);

// "Ogenblik aub..." on row 23 in light grey; leaves the cursor at row 24,
// column 1 and the colour light grey.
void showWaitMessage(Console& console, const StatementCheck& checkStatement);

// Clears the screen and shows the heading the search set on row 1, with an
// empty row 2.
void showResultHeading(Console& console, const PuzzleState& state,
                       const StatementCheck& checkStatement);

// The field of one cell of the result view: light green for a given,
// `resultColour` for every other cell. No line end.
void showResultCell(Console& console, const PuzzleState& state, int row, int column,
                    const StatementCheck& checkStatement);

}  // namespace sudoku
