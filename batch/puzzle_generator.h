// Puzzles with exactly one filling and no given to spare, made from a seed:
// what --generate writes.
#pragma once

#include <cstdint>

#include "batch/random.h"
#include "sudoku/engine.h"

namespace sudoku::batch {

// Whether the givens come in pairs under a half turn: cell i (0-80, reading
// order) is given exactly when cell 80 - i is, as in most published puzzles.
enum class Symmetry { none, halfTurn };

struct GeneratedPuzzle {
  engine::Grid puzzle;   // 0 open, 1-9 given
  engine::Grid filling;  // its one filling
  // A rating of difficulty goes here when there is one.
};

// A puzzle with exactly one filling that is minimal: opening any one of its
// givens leaves a second filling. Under Symmetry::halfTurn its givens are
// symmetric as well (and still minimal cell by cell, not only pair by pair).
// The puzzle depends on the draws of `random` alone.
GeneratedPuzzle generatePuzzle(Random& random, Symmetry symmetry);

// Puzzle `index` (0, 1, 2, ...) of the run seeded `seed`, drawn from a stream
// of its own (Random::forItem), so that a run gives the same puzzles at any
// number of threads and any puzzle can be made again alone.
GeneratedPuzzle generatePuzzle(std::uint64_t seed, std::uint64_t index, Symmetry symmetry);

}  // namespace sudoku::batch
