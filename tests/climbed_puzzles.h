// The puzzles that climbs of the sparse sweep (bench/sparse_sweep --climb)
// found slowest, made again from the seeds and the steps each climb kept, so
// that the benchmark and the corpus hold them without a copy.
#pragma once

#include <vector>

#include "tests/puzzle_generators.h"

namespace sudoku::test {

// The slowest puzzles of the climbs of `kind`, slowest first.
std::vector<Givens> climbedPuzzles(SweepKind kind);

}  // namespace sudoku::test
