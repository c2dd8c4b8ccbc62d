// Writes the grid to "sudoopl.txt", cell by cell, as the result view is drawn.
#pragma once

#include "console/run_frame.h"
#include "solver/puzzle_state.h"

namespace sudoku {

// "sudoopl.txt" from openSolution to closeSolution. While open it is
// registered with the frame, so that every end of the run closes it.
class SolutionFile {
 public:
  explicit SolutionFile(Frame& frame) : frame_(frame) {}
  SolutionFile(const SolutionFile&) = delete;
  SolutionFile& operator=(const SolutionFile&) = delete;

 private:
  friend void openSolution(SolutionFile&);
  friend void writeSolutionCell(SolutionFile&, const PuzzleState&, int, int);
  friend void closeSolution(SolutionFile&);
  Frame& frame_;
};

// Opens "sudoopl.txt" for writing (created when missing, emptied when present).
void openSolution(SolutionFile& file);
// Appends the cell text of gridValues[row][column] by the pattern "# ", and CR LF
// after column 9.
void writeSolutionCell(SolutionFile& file, const PuzzleState& state, int row, int column);
// Writes out what is held back and closes the file.
void closeSolution(SolutionFile& file);

}  // namespace sudoku
