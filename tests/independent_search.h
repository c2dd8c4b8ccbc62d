// Two plain searches written apart from the real one, to check it on puzzles
// the step-by-step reference cannot finish: a count of fillings that always
// branches on the cell with the fewest candidates, and a plain depth-first
// search in reading order. Both use per-cell candidate masks and nothing else.
#pragma once

#include <array>
#include <cstdint>

#include "tests/test_puzzles.h"

namespace sudoku::test {

// Values by position 1 to 81 (index 0 unused); givens keep their value.
using Filling = std::array<float, 82>;

struct PlainCount {
  bool finished;  // false when the step budget ran out
  int fillings;   // up to the limit
  Filling first;  // the first filling found, when fillings > 0
};

// Counts the fillings of `givens` up to `limit` within `stepBudget` branches.
PlainCount countFillingsPlainly(const Givens& givens, int limit, std::uint64_t stepBudget);

// The lexicographically first filling by a reading-order search without any
// pruning, within `stepBudget` candidate steps; nothing when the budget ran
// out. `found` tells whether a filling exists.
struct PlainFirst {
  bool finished;
  bool found;
  Filling filling;
};
PlainFirst firstFillingPlainly(const Givens& givens, std::uint64_t stepBudget);

// A third method, for puzzles whose odd or repeated givens make the plain ones
// hopeless: a count that narrows by Hall's condition, checked on every subset.
// A row, column or box whose givens are distinct whole numbers 1 to 9 must
// hold each value it misses; others must hold the values derived so: the
// open cells of a unit take distinct values, so any k of them that can take
// only k values between them take all of those; k units of one kind that must
// hold a value and can take it only in k units of another kind give it to
// all of those. Counts up to `limit` fillings within `stepBudget` branches.
PlainCount countFillingsByHall(const Givens& givens, int limit, std::uint64_t stepBudget);

// The lexicographically first filling found with that count: position by
// position in reading order, the smallest value for which a filling exists.
// `stepBudget` bounds each count.
PlainFirst firstFillingByHall(const Givens& givens, std::uint64_t stepBudget);

}  // namespace sudoku::test
