#include "solver/solution_writer.h"

namespace sudoku {

// Placeholders until the writer is in: nothing is written.
void openSolution(SolutionFile&) {}
void writeSolutionCell(SolutionFile&, const PuzzleState&, int, int) {}
void closeSolution(SolutionFile&) {}

}  // namespace sudoku
