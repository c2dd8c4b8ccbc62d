// A complete grid drawn at random: the start of every generated puzzle.
#pragma once

#include "batch/random.h"
#include "sudoku/engine.h"

namespace sudoku::batch {

// A filling of the empty grid (81 values 1-9, each row, column and box holding
// every value once), built cell by cell in a random value order. The draws
// depend on `random` alone, so a stream gives the same grid on any machine.
engine::Grid randomFilling(Random& random);

}  // namespace sudoku::batch
