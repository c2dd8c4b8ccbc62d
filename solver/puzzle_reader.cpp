#include "solver/puzzle_reader.h"

namespace sudoku {

// Placeholder until the reader is in: reads nothing.
int readPuzzle(Frame&, PuzzleState&) {
  return 0;
}

}  // namespace sudoku
