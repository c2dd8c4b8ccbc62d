#include "solver/candidate_grid.h"

#include <algorithm>
#include <bit>

namespace sudoku {

namespace {

constexpr CellSet cellBit(int cell) {
  return CellSet{1} << cell;
}

struct Tables {
  std::array<CellSet, kUnits> unitCells{};
  std::array<CellSet, kCells> peers{};  // the other cells of its three units
};

constexpr Tables makeTables() {
  Tables t;
  for (int cell = 0; cell < kCells; ++cell) {
    for (const int u : {rowUnit(cell), columnUnit(cell), boxUnit(cell)}) {
      t.unitCells[u] |= cellBit(cell);
    }
  }
  for (int cell = 0; cell < kCells; ++cell) {
    for (const int u : {rowUnit(cell), columnUnit(cell), boxUnit(cell)}) {
      t.peers[cell] |= t.unitCells[u];
    }
    t.peers[cell] &= ~cellBit(cell);
  }
  return t;
}

constexpr Tables kTables = makeTables();

// The value (0 to 8) that a given excludes from its units, or -1 when the
// given is not a whole number 1 to 9 (2.5, 10, -3 exclude nothing: no
// candidate ever equals them).
int excludedValue(float given) {
  for (int v = 1; v <= 9; ++v) {
    if (given == static_cast<float>(v)) {
      return v - 1;
    }
  }
  return -1;
}

constexpr bool isSingle(CellSet cells) {
  return (cells & (cells - 1)) == 0;
}

// Of the non-empty set `cells`, the cell that shares a row, column or box
// with the most others of them (the first in reading order when several do).
// Splitting on the most connected two-candidate cell settles the most cells,
// so branches end or fill sooner.
int cellSeeingMost(CellSet cells) {
  // The count in the high bits, the cell reversed in the low ones: the
  // greatest key is the first cell of the greatest count (found without a
  // branch on the counts, which a predictor cannot guess).
  int best = 0;
  for (CellSet left = cells; left != 0; left &= left - 1) {
    const int c = firstCell(left);
    best = std::max(best, cellCount(kTables.peers[c] & cells) << 7 | (127 - c));
  }
  return 127 - (best & 127);
}

}  // namespace

CandidateGrid CandidateGrid::start(const PuzzleState& state) {
  CandidateGrid grid;
  std::array<ValueMask, kUnits> givenIn{};
  std::uint32_t oddUnits = 0;  // units with an odd or a repeated given
  grid.open_ = 0;
  for (int cell = 0; cell < kCells; ++cell) {
    if (state.marks[cell + 1] != kGivenMark) {
      grid.value_[cell] = kOpenCell;
      grid.open_ |= cellBit(cell);
      continue;
    }
    grid.value_[cell] = kGivenCell;
    const int v = excludedValue(state.values[cell + 1]);
    for (const int u : {rowUnit(cell), columnUnit(cell), boxUnit(cell)}) {
      const ValueMask bit = v < 0 ? 0 : ValueMask(1u << v);
      if (v < 0 || (givenIn[u] & bit) != 0) {
        oddUnits |= 1u << u;
      }
      givenIn[u] |= bit;
    }
  }
  grid.hasOddUnits_ = oddUnits != 0;
  grid.candidates_.fill(grid.open_);
  grid.demanding_.fill(0);
  grid.touched_.fill((1u << kUnits) - 1);
  for (int cell = 0; cell < kCells; ++cell) {
    if (grid.value_[cell] == kGivenCell) {
      if (const int v = excludedValue(state.values[cell + 1]); v >= 0) {
        grid.candidates_[v] &= ~kTables.peers[cell];
      }
    }
  }
  for (int u = 0; u < kUnits; ++u) {
    for (int v = 0; v < kValues; ++v) {
      if ((oddUnits >> u & 1) == 0 && (givenIn[u] >> v & 1) == 0) {
        grid.demanding_[v] |= 1u << u;
      }
    }
  }
  return grid;
}

void CandidateGrid::place(int cell, int value) {
  const CellSet bit = cellBit(cell);
  value_[cell] = static_cast<std::int8_t>(value);
  open_ &= ~bit;
  const std::uint32_t units = unitsOf(cell);
  for (int v = 0; v < kValues; ++v) {
    candidates_[v] &= ~bit;
    touched_[v] |= units;
  }
  // The value leaves cells in every row and column and in up to five boxes.
  candidates_[value] &= ~kTables.peers[cell];
  demanding_[value] &= ~units;
  touched_[value] = (1u << kUnits) - 1;
}

bool CandidateGrid::settle() {
  for (;;) {
    // Cells with one candidate; a cell without any ends the grid.
    CellSet once = 0, twice = 0;
    for (const CellSet cells : candidates_) {
      twice |= once & cells;
      once |= cells;
    }
    if ((open_ & ~once) != 0) {
      return false;
    }
    if (CellSet singles = open_ & ~twice; singles != 0) {
      for (; singles != 0; singles &= singles - 1) {
        const int cell = firstCell(singles);
        int v = 0;
        while (v < kValues && ((candidates_[v] >> cell) & 1) == 0) {
          ++v;
        }
        if (v == kValues) {
          return false;  // an earlier single of this round took its value
        }
        place(cell, v);
      }
      continue;
    }
    // Demanded values with one cell left in their unit; only units whose cells
    // for the value shrank since the last look can have changed.
    bool placedAny = false;
    for (int v = 0; v < kValues; ++v) {
      const std::uint32_t toLook = demanding_[v] & touched_[v];
      touched_[v] = 0;
      for (std::uint32_t units = toLook; units != 0; units &= units - 1) {
        const int u = __builtin_ctz(units);
        if ((demanding_[v] >> u & 1) == 0) {
          continue;  // a placement of this round gave the unit the value
        }
        const CellSet places = candidates_[v] & kTables.unitCells[u];
        if (places == 0) {
          return false;
        }
        if (isSingle(places)) {
          place(firstCell(places), v);
          placedAny = true;
        }
      }
    }
    if (!placedAny) {
      if (!hasOddUnits_) {
        return true;
      }
      if (lockValuesInLines()) {
        continue;
      }
      return valuesFitTheirUnits() && cellsFitTheirUnits();
    }
  }
}

namespace {

// Finds a value for `cell` among `candidates`, moving the cells that hold the
// values it wants to other values where they can go (an augmenting path).
bool assignDistinct(int cell, const std::array<ValueMask, 9>& candidates,
                    std::array<int, kValues>& holder, ValueMask& tried) {
  for (ValueMask left = ValueMask(candidates[cell] & ~tried); left != 0; left &= left - 1) {
    const int v = __builtin_ctz(left);
    tried |= ValueMask(1u << v);
    if (holder[v] < 0 || assignDistinct(holder[v], candidates, holder, tried)) {
      holder[v] = cell;
      return true;
    }
  }
  return false;
}

}  // namespace

bool CandidateGrid::cellsFitTheirUnits() const {
  std::array<ValueMask, kCells> all{};
  for (int v = 0; v < kValues; ++v) {
    for (CellSet cells = candidates_[v]; cells != 0; cells &= cells - 1) {
      all[firstCell(cells)] |= ValueMask(1u << v);
    }
  }
  for (int u = 0; u < kUnits; ++u) {
    std::array<ValueMask, 9> candidates{};
    int count = 0;
    for (CellSet cells = open_ & kTables.unitCells[u]; cells != 0; cells &= cells - 1) {
      candidates[count++] = all[firstCell(cells)];
    }
    std::array<int, kValues> holder;
    holder.fill(-1);
    for (int i = 0; i < count; ++i) {
      ValueMask tried = 0;
      if (!assignDistinct(i, candidates, holder, tried)) {
        return false;
      }
    }
  }
  return true;
}

bool CandidateGrid::lockValuesInLines() {
  bool narrowed = false;
  for (int v = 0; v < kValues; ++v) {
    for (std::uint32_t units = demanding_[v]; units != 0; units &= units - 1) {
      const int unit = __builtin_ctz(units);
      const CellSet places = candidates_[v] & kTables.unitCells[unit];
      if (places == 0) {
        continue;  // not left so by settle, which ends such a grid first
      }
      const int first = firstCell(places);
      for (const int other : {rowUnit(first), columnUnit(first), boxUnit(first)}) {
        const CellSet otherCells = kTables.unitCells[other];
        if (other == unit || (places & ~otherCells) != 0) {
          continue;
        }
        if (const CellSet gone = candidates_[v] & otherCells & ~kTables.unitCells[unit];
            gone != 0) {
          exclude(gone, v);
          narrowed = true;
        }
      }
    }
  }
  return narrowed;
}

bool CandidateGrid::valuesFitTheirUnits() const {
  constexpr std::uint32_t kRows = 0x1FF, kColumns = kRows << 9, kBoxes = kRows << 18;
  for (int v = 0; v < kValues; ++v) {
    std::uint32_t reachable = 0;  // the units with an open cell that can take v
    for (int u = 0; u < kUnits; ++u) {
      reachable |= std::uint32_t((candidates_[v] & kTables.unitCells[u]) != 0) << u;
    }
    // v is placed at most as often as the rows, columns and boxes it reaches,
    // and at least as often as any kind of unit demands it.
    const int places =
        std::min({std::popcount(reachable & kRows), std::popcount(reachable & kColumns),
                  std::popcount(reachable & kBoxes)});
    const std::uint32_t demanding = demanding_[v];
    if (std::popcount(demanding & kRows) > places || std::popcount(demanding & kColumns) > places ||
        std::popcount(demanding & kBoxes) > places) {
      return false;
    }
  }
  return true;
}

Split CandidateGrid::chooseSplit(const UnitFailures& /*failures*/) const {
  CellSet once = 0, twice = 0, thrice = 0;
  for (const CellSet cells : candidates_) {
    thrice |= twice & cells;
    twice |= once & cells;
    once |= cells;
  }
  if (const CellSet pairs = twice & ~thrice; pairs != 0) {
    const int cell = cellSeeingMost(pairs);
    return Split{true, cell, candidates(cell), 0, 0};
  }
  Split best{false, 0, 0, 0, 0};
  int bestCount = kValues + 1;
  for (int v = 0; v < kValues; ++v) {
    for (std::uint32_t units = demanding_[v]; units != 0; units &= units - 1) {
      const CellSet places = candidates_[v] & kTables.unitCells[__builtin_ctz(units)];
      if (const int count = cellCount(places); count < bestCount) {
        best = Split{false, 0, 0, v, places};
        bestCount = count;
        if (count == 2) {
          return best;
        }
      }
    }
  }
  for (CellSet cells = open_; cells != 0; cells &= cells - 1) {
    const int cell = firstCell(cells);
    const ValueMask values = candidates(cell);
    if (const int count = std::popcount(values); count < bestCount) {
      best = Split{true, cell, values, 0, 0};
      bestCount = count;
    }
  }
  return best;
}

ValueMask CandidateGrid::candidates(int cell) const {
  ValueMask values = 0;
  for (int v = 0; v < kValues; ++v) {
    values |= ValueMask(((candidates_[v] >> cell) & 1) << v);
  }
  return values;
}

int CandidateGrid::valueOf(int cell) const {
  return value_[cell];
}

int CandidateGrid::firstDifference(const CandidateGrid& filling) const {
  for (int cell = 0; cell < kCells; ++cell) {
    if (value_[cell] != kGivenCell && value_[cell] != filling.value_[cell]) {
      return cell;
    }
  }
  return -1;
}

}  // namespace sudoku
