// Puzzles for the tests and benchmarks: the public sets beside the project
// (when present), puzzles written as lines or cell lists, a state prepared
// from them, and a fixed puzzle of odd givens (the generators are beside).
#pragma once

#include <sudoku/engine.h>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program/puzzle_state.h"
#include "tests/puzzle_generators.h"

namespace sudoku::test {

struct PuzzleSet {
  std::string name;
  std::vector<Givens> puzzles;
};

// The folder of the public puzzle sets (the CMake cache variable
// SUDOKU_PUZZLE_DIR), or nothing when it is absent.
std::optional<std::string> puzzleDirectory();

// Reads one set in its one-line format ('1'-'9' given, '.' or '0' empty).
PuzzleSet loadPuzzleSet(const std::string& path);

// All sets of the folder, in name order.
std::vector<PuzzleSet> loadAllPuzzleSets(const std::string& directory);

// Parses one 81-character line.
Givens givensFromLine(const std::string& line);

// The givens at the listed positions; every other cell empty.
Givens givensAt(const std::vector<std::pair<int, float>>& cells);

// The engine's form of `givens` (cell i at index i - 1), as the program's
// search hands them over (givensOf) once markGivens has run.
engine::Givens engineGivens(const Givens& givens);

// A state holding `givens` with markGivens and buildGrids done.
PuzzleState preparedState(Profile profile, const Givens& givens);

// A puzzle whose odd and repeated givens leave many units demanding nothing
// to begin with. A search that only demands what the givens make a unit
// demand runs on it for more than ten minutes: position 2 cannot be 2, and
// that shows only through units that must take a value although their givens
// do not say so (rows 8 and 9 take a 7 each, box 9 holds one and box 8 can
// take only one, so box 7 takes one, in column 2; then box 4 takes no 7 and
// its eight open cells take the eight other values, its 2 in column 2).
Givens oddUnitsPuzzle();

// True when the tests run under a sanitizer, which makes them slower.
constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

}  // namespace sudoku::test
