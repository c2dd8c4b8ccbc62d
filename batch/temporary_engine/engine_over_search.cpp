// TEMPORARY: the engine's calls over the program's current search (see
// sudoku/engine.h beside this file).
#include "solver/puzzle_state.h"
#include "solver/search.h"
#include "sudoku/engine.h"

namespace sudoku::engine {
namespace {

// Whether `value` is given in a unit of cell `cell` (0-80).
bool seenFrom(const Grid& puzzle, int cell, int value) {
  const int row = cell / 9, column = cell % 9;
  const int boxRow = row / 3 * 3, boxColumn = column / 3 * 3;
  for (int k = 0; k < 9; ++k) {
    if (puzzle[row * 9 + k] == value || puzzle[k * 9 + column] == value ||
        puzzle[(boxRow + k / 3) * 9 + boxColumn + k % 3] == value) {
      return true;
    }
  }
  return false;
}

}  // namespace

Answer firstFilling(const Grid& puzzle) {
  PuzzleState state(Profile::second);
  for (int i = 0; i < 81; ++i) {
    state.values[i + 1] = puzzle[i];
  }
  const StatementCheck none;
  markGivens(state, none);
  buildGrids(state, none);
  solvePuzzle(state, none);
  Answer answer{Outcome::none, {}};
  if (state.heading != kSolvedHeading) {
    return answer;
  }
  answer.outcome = Outcome::found;
  for (int i = 0; i < 81; ++i) {
    answer.filling[i] = static_cast<std::uint8_t>(state.values[i + 1]);
  }
  return answer;
}

// Counts by the first filling's order: a later filling agrees with the first
// one up to some open cell and is larger there.
std::optional<std::uint64_t> countFillings(const Grid& puzzle, std::uint64_t limit) {
  const Answer first = firstFilling(puzzle);
  if (first.outcome != Outcome::found) {
    return 0;
  }
  std::uint64_t count = 1;
  Grid prefix = puzzle;
  for (int i = 0; i < 81 && count < limit; ++i) {
    if (puzzle[i] != 0) {
      continue;
    }
    for (std::uint8_t v = first.filling[i] + 1; v <= 9 && count < limit; ++v) {
      if (!seenFrom(prefix, i, v)) {
        Grid branch = prefix;
        branch[i] = v;
        count += *countFillings(branch, limit - count);
      }
    }
    prefix[i] = first.filling[i];
  }
  return count;
}

}  // namespace sudoku::engine
