#include "tests/test_puzzles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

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
    givens[position] = value;
  }
  return givens;
}

Givens givensFromLine(const std::string& line) {
  Givens g{};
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
  std::sort(paths.begin(), paths.end());
  std::vector<PuzzleSet> sets;
  for (const auto& path : paths) {
    sets.push_back(loadPuzzleSet(path));
  }
  return sets;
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

std::vector<Givens> randomPuzzles(std::uint32_t seed, int count, int givensPerPuzzle) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> position(1, 81), value(1, 9);
  std::vector<Givens> puzzles;
  for (int n = 0; n < count; ++n) {
    Givens g{};
    for (int i = 0; i < givensPerPuzzle; ++i) {
      g[static_cast<std::size_t>(position(random))] = float(value(random));
    }
    puzzles.push_back(g);
  }
  return puzzles;
}

std::vector<Givens> distinctSparsePuzzles(std::uint32_t seed, int count) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> position(1, 81), value(1, 9), howMany(7, 16);
  std::vector<Givens> puzzles;
  for (int n = 0; n < count; ++n) {
    Givens g{};
    for (int placed = 0, wanted = howMany(random); placed < wanted;) {
      const int p = position(random);
      const float v = float(value(random));
      bool clash = g[static_cast<std::size_t>(p)] != 0;
      for (int q = 1; q <= 81 && !clash; ++q) {
        const bool peer = rowOf(q) == rowOf(p) || columnOf(q) == columnOf(p) ||
                          (boxStart(rowOf(q)) == boxStart(rowOf(p)) &&
                           boxStart(columnOf(q)) == boxStart(columnOf(p)));
        clash = peer && g[static_cast<std::size_t>(q)] == v;
      }
      if (!clash) {
        g[static_cast<std::size_t>(p)] = v;
        ++placed;
      }
    }
    puzzles.push_back(g);
  }
  return puzzles;
}

std::vector<Givens> oddPuzzles(std::uint32_t seed, int count) {
  constexpr std::array<float, 10> kOdd{2.5f, 10.0f, -3.0f, -0.4f, -0.0f,
                                       0.5f, 9.5f,  1e6f,  3.0f,  7.0f};
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> position(1, 81), value(1, 9), odd(0, 9), howMany(0, 12);
  std::vector<Givens> puzzles;
  for (int n = 0; n < count; ++n) {
    Givens g{};
    const int plain = howMany(random), strange = 1 + howMany(random) / 3;
    for (int i = 0; i < plain; ++i) {
      g[static_cast<std::size_t>(position(random))] = float(value(random));
    }
    for (int i = 0; i < strange; ++i) {
      g[static_cast<std::size_t>(position(random))] = kOdd[static_cast<std::size_t>(odd(random))];
    }
    puzzles.push_back(g);
  }
  return puzzles;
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
