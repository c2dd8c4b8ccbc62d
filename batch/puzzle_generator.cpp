#include "batch/puzzle_generator.h"

#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "batch/random_filling.h"

namespace sudoku::batch {
namespace {

using engine::Grid;

// The 20 cells that share a row, a column or a box with each cell.
using PeerTable = std::array<std::array<std::uint8_t, 20>, 81>;

constexpr PeerTable makePeers() {
  PeerTable peers{};
  for (int cell = 0; cell < 81; ++cell) {
    int n = 0;
    for (int other = 0; other < 81; ++other) {
      const bool sameRow = other / 9 == cell / 9;
      const bool sameColumn = other % 9 == cell % 9;
      const bool sameBox = other / 27 == cell / 27 && other % 9 / 3 == cell % 9 / 3;
      if (other != cell && (sameRow || sameColumn || sameBox)) {
        peers[cell][n++] = static_cast<std::uint8_t>(other);
      }
    }
  }
  return peers;
}
constexpr PeerTable kPeers = makePeers();

// The values 1-9 (bit v - 1) that no peer of `cell` holds in `grid`.
std::uint16_t openValues(const Grid& grid, int cell) {
  std::uint16_t seen = 0;
  for (const std::uint8_t peer : kPeers[cell]) {
    seen |= static_cast<std::uint16_t>((1u << grid[peer]) >> 1);
  }
  return static_cast<std::uint16_t>(0x1ff & ~seen);
}

// Whether `puzzle` has a filling other than `filling`, given that it had no
// other before the cells `opened` were opened. Any other filling differs from
// `filling` in one of those cells, so it is enough to ask, cell by cell,
// whether a filling exists with another value there (the cells before it
// holding their values of `filling`, which the earlier questions covered):
// a few searches for one filling each, most of them ended at once by the
// givens, instead of one search that must find `filling` and then exhaust
// everything else.
bool hasOtherFilling(const Grid& puzzle, const Grid& filling, std::span<const int> opened) {
  Grid trial = puzzle;
  for (const int cell : opened) {
    const auto own = static_cast<std::uint16_t>(1u << (filling[cell] - 1));
    for (std::uint16_t others = openValues(trial, cell) & ~own; others != 0; others &= others - 1) {
      trial[cell] = static_cast<std::uint8_t>(std::countr_zero(others) + 1);
      if (engine::countFillings(trial, 1).value_or(0) != 0) {
        return true;
      }
    }
    trial[cell] = filling[cell];
  }
  return false;
}

// Opens the cells of each orbit (a cell, or a cell and its half-turn partner)
// in a random order, keeping an orbit open only when the puzzle keeps its one
// filling. One pass is enough: an orbit that had to stay given would leave a
// second filling in every later puzzle too, since those have fewer givens.
Grid openOrbits(const Grid& filling, Random& random, Symmetry symmetry) {
  const int orbitCount = symmetry == Symmetry::halfTurn ? 41 : 81;
  std::array<int, 81> order{};
  for (int i = 0; i < orbitCount; ++i) {
    order[i] = i;
  }
  random.shuffle(std::span<int>(order.data(), orbitCount));
  Grid puzzle = filling;
  for (int i = 0; i < orbitCount; ++i) {
    std::array<int, 2> cells{order[i], 80 - order[i]};
    const int size = symmetry == Symmetry::halfTurn && order[i] != 40 ? 2 : 1;
    const std::span<const int> orbit(cells.data(), size);
    for (const int cell : orbit) {
      puzzle[cell] = 0;
    }
    if (hasOtherFilling(puzzle, filling, orbit)) {
      for (const int cell : orbit) {
        puzzle[cell] = filling[cell];
      }
    }
  }
  return puzzle;
}

// Whether some single given could be opened without a second filling: a pair
// kept by the half-turn pass may still hold one given to spare.
bool hasSpareGiven(const Grid& puzzle, const Grid& filling) {
  for (int cell = 0; cell < 81; ++cell) {
    if (puzzle[cell] != 0) {
      Grid opened = puzzle;
      opened[cell] = 0;
      const std::array<int, 1> orbit{cell};
      if (!hasOtherFilling(opened, filling, orbit)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

GeneratedPuzzle generatePuzzle(Random& random, Symmetry symmetry) {
  for (;;) {
    const Grid filling = randomFilling(random);
    const Grid puzzle = openOrbits(filling, random, symmetry);
    if (symmetry == Symmetry::none || !hasSpareGiven(puzzle, filling)) {
      return GeneratedPuzzle{puzzle, filling};
    }
  }
}

GeneratedPuzzle generatePuzzle(std::uint64_t seed, std::uint64_t index, Symmetry symmetry) {
  Random random = Random::forItem(seed, index);
  return generatePuzzle(random, symmetry);
}

}  // namespace sudoku::batch
