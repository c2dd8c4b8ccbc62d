#include "batch/puzzle_generator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <span>
#include <vector>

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

// The cells of an orbit under the symmetry asked for: a cell alone, or a cell
// and its half-turn partner. An orbit is named by its lower cell.
struct Orbit {
  std::array<int, 2> cells;
  std::size_t size;
  std::span<const int> span() const { return {cells.data(), size}; }
};

Orbit orbitOf(int cell, Symmetry symmetry) {
  if (symmetry == Symmetry::halfTurn && cell != 40) {
    return {{std::min(cell, 80 - cell), std::max(cell, 80 - cell)}, 2};
  }
  return {{cell, cell}, 1};
}

// Opens cells of a filling one orbit at a time while the puzzle keeps that
// filling as its only one.
class Carver {
 public:
  Carver(const Grid& filling, Random& random, Symmetry symmetry)
      : filling_(filling), puzzle_(filling), random_(random), symmetry_(symmetry) {
    given_.set();
  }

  const Grid& puzzle() const { return puzzle_; }
  const Grid& filling() const { return filling_; }

  // Opens the given orbits in a random order, keeping an orbit open only when
  // the puzzle keeps its one filling. One pass is enough: an orbit that had to
  // stay given would leave a second filling in every later puzzle too, since
  // those have fewer givens.
  void openOrbits() {
    std::array<int, 81> order{};
    const int n = orbitsInRandomOrder(true, order);
    for (int i = 0; i < n; ++i) {
      const Orbit orbit = orbitOf(order[i], symmetry_);
      setOrbit(orbit, false);
      if (hasOtherFilling(orbit.span())) {
        setOrbit(orbit, true);
      }
    }
  }

  // A given that could be opened alone without a second filling, or -1: under
  // symmetry a pair that had to stay may hold one given to spare.
  int spareGiven() {
    std::array<int, 81> order{};
    const int n = orbitsInRandomOrder(true, order);
    for (int i = 0; i < n; ++i) {
      const Orbit orbit = orbitOf(order[i], symmetry_);
      for (const int cell : orbit.span()) {
        const Orbit alone{{cell, cell}, 1};
        setOrbit(alone, false);
        const bool needed = hasOtherFilling(alone.span());
        setOrbit(alone, true);
        if (!needed) {
          return cell;
        }
      }
    }
    return -1;
  }

  // Trades the orbit of a given to spare for an open orbit that keeps the one
  // filling without it, then opens what can be opened again. False when no
  // open orbit does; the puzzle is then as it was.
  bool tradeOrbit(int spare) {
    const Orbit spent = orbitOf(spare, symmetry_);
    std::array<int, 81> order{};
    const int n = orbitsInRandomOrder(false, order);
    setOrbit(spent, false);
    for (int i = 0; i < n; ++i) {
      const Orbit taken = orbitOf(order[i], symmetry_);
      setOrbit(taken, true);
      if (!hasOtherFilling(spent.span())) {
        openOrbits();
        return true;
      }
      setOrbit(taken, false);
    }
    setOrbit(spent, true);
    return false;
  }

 private:
  using CellSet = std::bitset<81>;

  void setOrbit(const Orbit& orbit, bool given) {
    for (const int cell : orbit.span()) {
      puzzle_[cell] = given ? filling_[cell] : 0;
      given_[cell] = given;
    }
  }

  // The orbits (by their lower cells) that the puzzle gives, or leaves open,
  // in a random order.
  int orbitsInRandomOrder(bool given, std::array<int, 81>& order) {
    int n = 0;
    for (int cell = 0; cell < 81; ++cell) {
      if (given_[cell] == given && orbitOf(cell, symmetry_).cells[0] == cell) {
        order[n++] = cell;
      }
    }
    random_.shuffle(std::span<int>(order.data(), n));
    return n;
  }

  // Whether the puzzle has a filling other than the one it is carved from,
  // given that it had no other before the cells `opened` were opened.
  //
  // Every second filling found so far is kept as the cells where it differs:
  // one that differs at open cells only fills this puzzle too, and answers
  // at no cost (most questions after the first pass are answered so).
  // Otherwise the engine is asked: any other filling differs from the carved
  // one in one of the opened cells, so it is enough to ask, cell by cell, for
  // a filling with another value there (the cells before it holding their
  // own values, which the earlier questions covered): a few searches for one
  // filling each, most of them ended at once by the givens, instead of one
  // search that must find the carved filling and then exhaust everything
  // else. The answers are facts of the puzzle, whatever was kept and however
  // the engine searches, and so are the puzzles made.
  //
  // Without symmetry nothing is kept: each cell is asked about once, and a
  // second filling found then differs at that cell, which stays given, so
  // none could answer a later question.
  bool hasOtherFilling(std::span<const int> opened) {
    for (const CellSet& differs : seconds_) {
      if ((differs & given_).none()) {
        return true;
      }
    }
    Grid trial = puzzle_;
    for (const int cell : opened) {
      const auto own = static_cast<std::uint16_t>(1u << (filling_[cell] - 1));
      for (std::uint16_t others = openValues(trial, cell) & ~own; others != 0;
           others &= others - 1) {
        trial[cell] = static_cast<std::uint8_t>(std::countr_zero(others) + 1);
        const engine::Answer answer = engine::firstFilling(trial);
        if (answer.outcome == engine::Outcome::found) {
          if (symmetry_ == Symmetry::none) {
            return true;
          }
          CellSet differs;
          for (int i = 0; i < 81; ++i) {
            differs[i] = answer.filling[i] != filling_[i];
          }
          seconds_.push_back(differs);
          return true;
        }
      }
      trial[cell] = filling_[cell];
    }
    return false;
  }

  Grid filling_;
  Grid puzzle_;
  CellSet given_;  // the cells that puzzle_ gives
  Random& random_;
  Symmetry symmetry_;
  // Where each second filling found so far differs from filling_.
  std::vector<CellSet> seconds_;
};

// How many times a symmetric puzzle that holds a given to spare trades a pair
// before its filling is given up for a new one: the bound keeps trades that
// go round in circles from running on. Measured with bench/generate_bench,
// 10, 40 and 100 make puzzles within 5 per cent of one another's time.
constexpr int kTrades = 10;

}  // namespace

GeneratedPuzzle generatePuzzle(Random& random, Symmetry symmetry) {
  for (;;) {
    Carver carver(randomFilling(random), random, symmetry);
    carver.openOrbits();
    if (symmetry == Symmetry::none) {
      return GeneratedPuzzle{carver.puzzle(), carver.filling()};
    }
    for (int trade = 0;; ++trade) {
      const int spare = carver.spareGiven();
      if (spare < 0) {
        return GeneratedPuzzle{carver.puzzle(), carver.filling()};
      }
      if (trade == kTrades || !carver.tradeOrbit(spare)) {
        break;
      }
    }
  }
}

GeneratedPuzzle generatePuzzle(std::uint64_t seed, std::uint64_t index, Symmetry symmetry) {
  Random random = Random::forItem(seed, index);
  return generatePuzzle(random, symmetry);
}

}  // namespace sudoku::batch
