#include "batch/puzzle_generator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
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
      : filling_(filling), puzzle_(filling), random_(random), symmetry_(symmetry) {}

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
      if (const std::optional<Grid> other = otherFilling(orbit.span())) {
        setOrbit(orbit, true);
        noteNeededGivens(*other, orbit.span());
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
        if (needed_[cell]) {
          continue;
        }
        const std::array<int, 1> alone{cell};
        puzzle_[cell] = 0;
        const bool needed = otherFilling(alone).has_value();
        puzzle_[cell] = filling_[cell];
        if (!needed) {
          return cell;
        }
        needed_[cell] = true;
      }
    }
    return -1;
  }

  // Trades the orbit of a given to spare for an open orbit that keeps the one
  // filling without it, then opens what can be opened again. False when no
  // open orbit does; the puzzle is then as it was. Each second filling found
  // on the way rules out every orbit whose cells all agree with it, so most
  // orbits are passed over without a search.
  bool tradeOrbit(int spare) {
    const Orbit spent = orbitOf(spare, symmetry_);
    std::array<int, 81> order{};
    const int n = orbitsInRandomOrder(false, order);
    setOrbit(spent, false);
    std::vector<Grid> others;
    if (std::optional<Grid> other = otherFilling(spent.span())) {
      others.push_back(*other);
    }
    for (int i = 0; i < n; ++i) {
      const Orbit taken = orbitOf(order[i], symmetry_);
      const auto rulesOut = [&](const Grid& other) {
        return std::ranges::all_of(taken.span(),
                                   [&](int cell) { return other[cell] == filling_[cell]; });
      };
      if (std::ranges::any_of(others, rulesOut)) {
        continue;
      }
      setOrbit(taken, true);
      std::optional<Grid> other = otherFilling(spent.span());
      if (!other) {
        // A given is needed by the puzzle it was found needed in and every
        // puzzle within; the new givens may make some of them spare.
        needed_ = {};
        openOrbits();
        return true;
      }
      others.push_back(*other);
      setOrbit(taken, false);
    }
    setOrbit(spent, true);
    return false;
  }

 private:
  void setOrbit(const Orbit& orbit, bool given) {
    for (const int cell : orbit.span()) {
      puzzle_[cell] = given ? filling_[cell] : 0;
    }
  }

  // The orbits (by their lower cells) that the puzzle gives, or leaves open,
  // in a random order.
  int orbitsInRandomOrder(bool given, std::array<int, 81>& order) {
    int n = 0;
    for (int cell = 0; cell < 81; ++cell) {
      if ((puzzle_[cell] != 0) == given && orbitOf(cell, symmetry_).cells[0] == cell) {
        order[n++] = cell;
      }
    }
    random_.shuffle(std::span<int>(order.data(), n));
    return n;
  }

  // A filling of the puzzle other than the one it is carved from, or nothing,
  // given that it had no other before the cells `opened` were opened. Any
  // other filling differs from that one in one of those cells, so it is
  // enough to ask, cell by cell, for a filling with another value there (the
  // cells before it holding their own values, which the earlier questions
  // covered): a few searches for one filling each, most of them ended at once
  // by the givens, instead of one search that must find the filling and then
  // exhaust everything else. The filling found is the first in reading order
  // of the first value that has one, so it depends on the puzzle alone, and
  // the puzzles made do not depend on how the engine searches.
  std::optional<Grid> otherFilling(std::span<const int> opened) const {
    Grid trial = puzzle_;
    for (const int cell : opened) {
      const auto own = static_cast<std::uint16_t>(1u << (filling_[cell] - 1));
      for (std::uint16_t others = openValues(trial, cell) & ~own; others != 0;
           others &= others - 1) {
        trial[cell] = static_cast<std::uint8_t>(std::countr_zero(others) + 1);
        const engine::Answer answer = engine::firstFilling(trial);
        if (answer.outcome == engine::Outcome::found) {
          return answer.filling;
        }
      }
      trial[cell] = filling_[cell];
    }
    return std::nullopt;
  }

  // `other`, a second filling found when the cells `opened` were opened, shows
  // a cell of them needed where it agrees with the carved filling at the
  // others: it is then a second filling of the puzzle without that cell.
  void noteNeededGivens(const Grid& other, std::span<const int> opened) {
    for (const int cell : opened) {
      bool agreesElsewhere = true;
      for (const int rest : opened) {
        agreesElsewhere = agreesElsewhere && (rest == cell || other[rest] == filling_[rest]);
      }
      needed_[cell] = needed_[cell] || agreesElsewhere;
    }
  }

  Grid filling_;
  Grid puzzle_;
  Random& random_;
  Symmetry symmetry_;
  // Givens found needed: opening one alone leaves a second filling.
  std::array<bool, 81> needed_{};
};

// How many times a symmetric puzzle that holds a given to spare trades a pair
// before its filling is given up for a new one. Measured with
// bench/generate_bench: 3 or 30 take a fifth longer a puzzle than 10.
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
