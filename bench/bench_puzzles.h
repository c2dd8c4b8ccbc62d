// Puzzles made for the benchmarks: solvable puzzles with few givens (many
// fillings), and the same with odd givens among them.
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

}  // namespace sudoku::bench
