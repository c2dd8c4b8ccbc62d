// How far the band grid's settle reaches on its own, puzzle by puzzle: a
// measuring tool beside the benchmarks. A puzzle whose first settle fills the
// grid or finds it without a filling is decided without a split; any other
// needs one. The search's steps (its loop points, each one settle) are counted
// through the statement check, so the search itself carries no counter.
//
//   settle_reach FILE...        per puzzle of each set: "decided" or "open",
//                               and the search's steps
//   settle_reach -g SEED COUNT  COUNT generated puzzles in the file format:
//                               7 to 16 distinct givens placed at random
//                               without a clash, then as many cut from random
//                               fillings (17 to 30 givens)
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "engine/band_grid.h"
#include "program/solve_puzzle.h"
#include "tests/test_puzzles.h"

namespace sudoku::bench {
namespace {

using test::Givens;

std::string lineOf(const Givens& givens) {
  std::string line(kCells, '0');
  for (int cell = 0; cell < kCells; ++cell) {
    if (givens[cell + 1] != 0) {
      line[cell] = char('0' + int(givens[cell + 1]));
    }
  }
  return line;
}

int generate(std::uint32_t seed, int count) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> sparse(7, 16), cut(17, 30);
  for (int n = 0; n < count; ++n) {
    std::cout << lineOf(test::distinctGivens(random, sparse(random))) << '\n';
  }
  for (int n = 0; n < count; ++n) {
    const std::uint32_t oneSeed = random();
    std::cout << lineOf(test::cutPuzzles(oneSeed, 1, cut(random)).front()) << '\n';
  }
  return 0;
}

int reach(const std::vector<std::string>& files) {
  volatile std::sig_atomic_t always = 1;
  std::uint64_t steps = 0;
  StatementCheck countSteps;
  countSteps.install(always, [&steps] { ++steps; });
  for (const std::string& file : files) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#' || line.size() < 81) {
        continue;
      }
      PuzzleState state = test::preparedState(Profile::first, test::givensFromLine(line));
      if (!BandGrid::fits(givensOf(state))) {
        std::cout << "odd 0\n";
        continue;
      }
      BandGrid grid = BandGrid::start(givensOf(state));
      const bool decided = !grid.settle() || grid.isComplete();
      steps = 0;
      solvePuzzle(state, countSteps);
      std::cout << (decided ? "decided " : "open ") << steps << '\n';
    }
  }
  return 0;
}

}  // namespace
}  // namespace sudoku::bench

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "-g") {
    return sudoku::bench::generate(std::uint32_t(std::stoul(args[1])), std::stoi(args[2]));
  }
  if (args.empty() || args[0][0] == '-') {
    std::cerr << "usage: settle_reach FILE... | settle_reach -g SEED COUNT\n";
    return 2;
  }
  return sudoku::bench::reach(args);
}
