// Puzzles made for the benchmarks: solvable puzzles with few givens (many
// fillings), the same with odd givens among them, and the sparse sweep's.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/test_puzzles.h"

namespace sudoku::bench {

// `count` puzzles, each `givens` cells of a random complete filling.
std::vector<test::Givens> sparsePuzzles(std::uint32_t seed, int count, int givens);

// Sparse puzzles with one to four odd givens (2.5, 10, -3) at random cells.
// Odd givens exclude nothing, so the filling underneath still fits the other
// cells and every one has a filling; the units they sit in demand nothing.
std::vector<test::Givens> oddGivenPuzzles(std::uint32_t seed, int count);

// Puzzle `index` of the sparse sweep with seed `seed`, made from the two
// alone: 7 to 16 distinct givens, at even indices placed at random cells with
// random values where no given of the row, column or box clashes (some have
// no filling), at odd indices cut from a random filling.
test::Givens sweepPuzzle(std::uint64_t seed, std::uint64_t index);

}  // namespace sudoku::bench
