/*
 * Turns puzzle text and cell lists into givens arrays for tests and benchmarks. Set files go from
 * directory listing through line filtering to parsing; the arrays can then become the engine's
 * zero-based form or a prepared state. Positions here run from 1 to 81, so index 0 stays zero.
 */
#include "tests/test_puzzles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "console/statement_check.h"

namespace sudoku::test {

std::optional<std::string> puzzleDirectory() {
  const std::filesystem::path dir{SUDOKU_PUZZLE_DIR};
  if (!std::filesystem::is_directory(dir)) {
    return std::nullopt;
  }
  return dir.string();
}

Givens givensAt(const std::vector<std::pair<int, float>>& cells) {
  Givens givens{};
  for (const auto& [position, value] : cells) {
    // A position listed twice keeps its last value; the position itself is not checked.
    givens[position] = value;
  }
  return givens;
}

Givens givensFromLine(const std::string& line) {
  Givens g{};
  // Character p - 1 fills position p, so a '5' at index 9 lands in position 10. A short line
  // leaves the remaining cells empty.
  for (int p = 1; p <= 81 && p <= static_cast<int>(line.size()); ++p) {
    const char ch = line[static_cast<std::size_t>(p - 1)];
    g[static_cast<std::size_t>(p)] = (ch >= '1' && ch <= '9') ? float(ch - '0') : 0.0f;
  }
  return g;
}

PuzzleSet loadPuzzleSet(const std::string& path) {
  PuzzleSet set{std::filesystem::path(path).stem().string(), {}};
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Longer lines pass, and only their first 81 characters count.
    if (line.empty() || line[0] == '#' || line.size() < 81) {
      continue;
    }
    set.puzzles.push_back(givensFromLine(line));
  }
  return set;
}

std::vector<PuzzleSet> loadAllPuzzleSets(const std::string& directory) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().extension() == ".txt") {
      paths.push_back(entry.path().string());
    }
  }
  // Directory iteration has no specified order; sorting keeps runs comparable.
  std::sort(paths.begin(), paths.end());
  std::vector<PuzzleSet> sets;
  for (const auto& path : paths) {
    sets.push_back(loadPuzzleSet(path));
  }
  return sets;
}

engine::Givens engineGivens(const Givens& givens) {
  engine::Givens cells{};
  for (int p = 1; p <= 81; ++p) {
    // A negative zero compares equal to 0 and so becomes plain 0.0f.
    cells[p - 1] = givens[p] != 0 ? givens[p] : 0.0f;
  }
  return cells;
}

PuzzleState preparedState(Profile profile, const Givens& givens) {
  PuzzleState state(profile);
  state.solvedColour = 12;
  state.blankColour = 0;
  state.values = givens;
  const StatementCheck none;
  markGivens(state, none);
  buildGrids(state, none);
  return state;
}

Givens oddUnitsPuzzle() {
  return givensAt({{3, 7},
                   {7, 9},
                   {9, 1},
                   {19, 7},
                   {26, 0.5f},
                   {33, 5},
                   {39, 1e6f},
                   {43, 2},
                   {52, -0.4f},
                   {55, 2},
                   {57, 2},
                   {62, 7},
                   {78, 9},
                   {79, 3}});
}

}  // namespace sudoku::test
