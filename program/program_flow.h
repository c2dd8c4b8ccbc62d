// The run from start to end: read the puzzle, show it, search, show the
// result and write the solution file, in one fixed order.
#pragma once

#include "console/console.h"
#include "console/run_frame.h"
#include "program/puzzle_state.h"
#include "program/solution_writer.h"

namespace sudoku {

// The program's statements, each preceded by the frame's check. Ends by
// endProgram (or by a failure or break); never returns.
[[noreturn]] void runProgramFlow(Frame& frame, Console& console, PuzzleState& state,
                                 SolutionFile& solution);

}  // namespace sudoku
