// Reads the numbers of "sudotest.txt" into the value list.
#pragma once

#include "console/run_frame.h"
#include "solver/puzzle_state.h"

namespace sudoku {

// Opens "sudotest.txt", reads its numbers in order into positions 1, 2, ...
// of `state.values` until the data end, closes it and returns the count.
// Every failure ends the run through raiseFailure.
int readPuzzle(Frame& frame, PuzzleState& state);

}  // namespace sudoku
