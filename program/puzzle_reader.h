// Reads the numbers of "sudotest.txt" into the value list: the loop over the
// fields, each scanned by PuzzleScanner.
#pragma once

#include "console/byte_source.h"
#include "console/run_frame.h"
#include "program/puzzle_state.h"

namespace sudoku {

// Reads numbers from `source` into positions 1, 2, ... of `state.values`
// until the data end and returns the count (at most 81). `checkStatement`
// runs before each pass. An 82nd number fails with 9 in the first profile
// before it is read; the second profile reads and discards it.
int readPuzzleFrom(ByteSource& source, PuzzleState& state, const StatementCheck& checkStatement);

// Opens "sudotest.txt", reads its numbers in order into positions 1, 2, ...
// of `state.values` until the data end, closes it and returns the count.
// Every failure ends the run through raiseFailure.
int readPuzzle(Frame& frame, PuzzleState& state);

}  // namespace sudoku
