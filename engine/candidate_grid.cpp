#include "engine/candidate_grid.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "engine/bits.h"
#include "engine/piece_counts.h"
#include "engine/value_layouts.h"
#include "engine/value_placements.h"

namespace sudoku::SUDOKU_SEARCH_COPY {

namespace {

constexpr CellSet cellBit(int cell) {
  return CellSet{1} << cell;
}

struct GridTables {
  std::array<CellSet, kUnits> unitCells{};
  std::array<CellSet, kCells> peers{};  // the other cells of its three units
};

constexpr GridTables makeGridTables() {
  GridTables t;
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

constexpr GridTables kGridTables = makeGridTables();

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
  HeaviestCell heaviest;
  for (CellSet left = cells; left != 0; left = withoutLowest(left)) {
    const int c = firstCell(left);
    heaviest.offer(c, std::uint64_t(cellCount(kGridTables.peers[c] & cells)));
  }
  return heaviest.cell();
}

}  // namespace

CandidateGrid CandidateGrid::start(const engine::Givens& givens) {
  Givens cells;
  for (int cell = 0; cell < kCells; ++cell) {
    const int v = excludedValue(givens[cell]);
    cells[cell] = givens[cell] == 0 ? kOpenCell : v < 0 ? kOddGiven : static_cast<std::int8_t>(v);
  }
  return fromGivens(cells, false);
}

CandidateGrid CandidateGrid::startMatching(const Givens& givens) {
  return fromGivens(givens, true);
}

CandidateGrid CandidateGrid::fromGivens(const Givens& givens, bool matching) {
  CandidateGrid grid;
  std::array<ValueMask, kUnits> givenIn{};
  std::uint32_t oddUnits = 0;  // units with an odd or a repeated given
  grid.open_ = 0;
  for (int cell = 0; cell < kCells; ++cell) {
    if (givens[cell] == kOpenCell) {
      grid.value_[cell] = kOpenCell;
      grid.open_ |= cellBit(cell);
      continue;
    }
    grid.value_[cell] = kGivenCell;
    const int v = givens[cell] == kOddGiven ? -1 : givens[cell];
    for (const int u : {rowUnit(cell), columnUnit(cell), boxUnit(cell)}) {
      const ValueMask bit = v < 0 ? 0 : ValueMask(1u << v);
      if (v < 0 || (givenIn[u] & bit) != 0) {
        oddUnits |= 1u << u;
      }
      givenIn[u] |= bit;
    }
  }
  grid.derivesDemands_ = matching || oddUnits != 0;
  grid.everyUnitTakesAll_ = matching;
  grid.candidates_.fill(grid.open_);
  grid.demanding_.fill(0);
  grid.touched_.fill((1u << kUnits) - 1);
  grid.changedValues_ = ValueMask((1u << kValues) - 1);
  grid.changedUnits_ = (1u << kUnits) - 1;
  for (int cell = 0; cell < kCells; ++cell) {
    if (givens[cell] >= 0) {
      grid.candidates_[givens[cell]] &= ~kGridTables.peers[cell];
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
  changedValues_ |= candidates(cell);
  changedUnits_ |= units;
  for (int v = 0; v < kValues; ++v) {
    candidates_[v] &= ~bit;
    touched_[v] |= units;
  }
  // The value leaves cells in every row and column and in up to five boxes.
  noteChange(candidates_[value] & kGridTables.peers[cell], value);
  candidates_[value] &= ~kGridTables.peers[cell];
  demanding_[value] &= ~units;
  touched_[value] = (1u << kUnits) - 1;
}

bool CandidateGrid::settle() {
  for (;;) {
    // Cells with one candidate; a cell without any ends the grid.
    BitCounts<CellSet, 2> counts;
    for (const CellSet cells : candidates_) {
      counts.add(cells);
    }
    if (const CellSet empty = open_ & ~counts.atLeast(1); empty != 0) {
      deadEnd_ = unitsOf(firstCell(empty));
      return false;
    }
    if (CellSet singles = open_ & ~counts.atLeast(2); singles != 0) {
      for (; singles != 0; singles = withoutLowest(singles)) {
        const int cell = firstCell(singles);
        int v = 0;
        while (v < kValues && ((candidates_[v] >> cell) & 1) == 0) {
          ++v;
        }
        if (v == kValues) {
          deadEnd_ = unitsOf(cell);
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
      for (std::uint32_t units = toLook; units != 0; units = withoutLowest(units)) {
        const int u = lowestBit(units);
        if ((demanding_[v] >> u & 1) == 0) {
          continue;  // a placement of this round gave the unit the value
        }
        const CellSet places = candidates_[v] & kGridTables.unitCells[u];
        if (places == 0) {
          deadEnd_ = 1u << u;
          return false;
        }
        if (isSingle(places)) {
          place(firstCell(places), v);
          placedAny = true;
        }
      }
    }
    if (!placedAny) {
      if (!derivesDemands_) {
        return true;
      }
      // The rules that derive demands cost more than all of the above: they
      // run once nothing else is left to do.
      const std::uint32_t looked = changedUnits_;
      const Narrowing narrowing = deriveDemands();
      if (narrowing == Narrowing::empty) {
        deadEnd_ = looked;
      }
      if (narrowing != Narrowing::narrowed) {
        return narrowing == Narrowing::none;
      }
    }
  }
}

namespace {

constexpr Nine kNine = 0x1FF;
// The most open cells of a unit whose subsets the matching grid weighs.
constexpr int kFewOpenCells = 6;
// The most open cells of a grid whose values' placements the probed grid
// weighs: a nearly empty grid's values have placements everywhere.
constexpr int kPlacementsOpenMost = 60;
// The most open cells of a grid whose units' choices of cells and values the
// probed grid weighs: in a nearly empty grid they take nothing.
constexpr int kChoicesOpenMost = 50;
// The most rows still to take a value whose layouts the matching grid weighs.
constexpr int kLayoutRowsMost = 6;
constexpr Nine kTriple = 0x7;                        // three cells of a row or column in one box
constexpr Nine kBoxColumn = 0x49;                    // cells 0, 3, 6 of a box: its first column
constexpr int kRows = 0, kColumns = 9, kBoxes = 18;  // the first unit of each kind

// A bipartite graph of at most nine nodes a side: links[a] holds the nodes b
// (bit b) of the other side that node a may be matched with.
using Links = std::array<Nine, 9>;

// Closes reach[k] for each k of `nodes`: what k reaches takes in what each
// node it reaches reaches, until nothing grows.
void closeReach(Links& reach, Nine nodes) {
  for (bool grew = true; grew;) {
    grew = false;
    for (Nine left = nodes; left != 0; left = withoutLowest(left)) {
      const int k = lowestBit(left);
      Nine all = reach[k];
      for (Nine via = reach[k]; via != 0; via = withoutLowest(via)) {
        all |= reach[lowestBit(via)];
      }
      grew = grew || all != reach[k];
      reach[k] = all;
    }
  }
}

// Finds a partner for `a` among its links, moving the nodes that hold the
// partners it wants to others where they can go (an augmenting path).
bool augment(int a, const Links& links, std::array<std::int8_t, 9>& holder, Nine& tried) {
  for (Nine left = Nine(links[a] & ~tried); left != 0; left = withoutLowest(left)) {
    const int b = lowestBit(left);
    tried |= Nine(1u << b);
    if (holder[b] < 0 || augment(holder[b], links, holder, tried)) {
      holder[b] = std::int8_t(a);
      return true;
    }
  }
  return false;
}

// Whether every node of `must` can be matched with a distinct partner. If so,
// `essential` receives the partners of `wanted` that every such matching
// uses. A matched partner can be avoided when its node can move to a free
// partner, or to one that can be avoided itself (the moves along such a chain
// free it); the others cannot.
bool matchAll(const Links& links, Nine must, Nine wanted, Nine& essential) {
  std::array<std::int8_t, 9> holder;
  holder.fill(-1);
  Nine matched = 0, stuck = 0;
  for (Nine left = must; left != 0; left = withoutLowest(left)) {
    const int a = lowestBit(left);
    if (const Nine free = Nine(links[a] & ~matched); free != 0) {
      const int b = lowestBit(free);
      holder[b] = std::int8_t(a);
      matched |= Nine(1u << b);
    } else {
      stuck |= Nine(1u << a);
    }
  }
  if (stuck != 0) {
    for (; stuck != 0; stuck = withoutLowest(stuck)) {
      Nine tried = 0;
      if (!augment(lowestBit(stuck), links, holder, tried)) {
        return false;
      }
    }
    matched = 0;
    for (int b = 0; b < 9; ++b) {
      matched |= Nine((holder[b] >= 0) << b);
    }
  }
  Nine avoidable = Nine(~matched & kNine);
  for (bool grew = true; grew && (wanted & ~avoidable) != 0;) {
    grew = false;
    for (Nine left = Nine(matched & ~avoidable); left != 0; left = withoutLowest(left)) {
      const int b = lowestBit(left);
      if ((links[holder[b]] & avoidable) != 0) {
        avoidable |= Nine(1u << b);
        grew = true;
      }
    }
  }
  essential = Nine(wanted & ~avoidable);
  return true;
}

// For the cells `cells` of a unit that take exactly the values of the unit,
// one each (cellValues[k]: the values cell k may take, all of them among as
// many values as there are cells): the values each cell keeps in some such
// choice. A choice found, a cell can take another cell's value in another
// choice when that cell can move on along a chain of such moves that ends
// with some cell taking the first cell's value; false when there is no
// choice at all.
bool keepPerfectChoices(const Links& cellValues, Nine cells, Links& kept) {
  // holder[v]: the cell (k) that takes value v in the choice found.
  std::array<std::int8_t, 9> holder;
  holder.fill(-1);
  Nine matched = 0, stuck = 0;
  for (Nine left = cells; left != 0; left = withoutLowest(left)) {
    const int k = lowestBit(left);
    if (const Nine free = Nine(cellValues[k] & ~matched); free != 0) {
      holder[lowestBit(free)] = std::int8_t(k);
      matched |= Nine(free & -free);
    } else {
      stuck |= Nine(1u << k);
    }
  }
  for (; stuck != 0; stuck = withoutLowest(stuck)) {
    Nine tried = 0;
    if (!augment(lowestBit(stuck), cellValues, holder, tried)) {
      return false;
    }
  }
  std::array<std::int8_t, 9> valueOf{};
  for (int v = 0; v < 9; ++v) {
    if (holder[v] >= 0) {
      valueOf[holder[v]] = std::int8_t(v);
    }
  }
  // reach[k]: the cells that cell k's value can pass to along moves (cell j
  // takes cell i's value, i moves on), k itself included.
  Links reach{};
  for (Nine left = cells; left != 0; left = withoutLowest(left)) {
    const int k = lowestBit(left);
    reach[k] = Nine(1u << k);
    for (Nine others = Nine(cells & ~(1u << k)); others != 0; others = withoutLowest(others)) {
      const int j = lowestBit(others);
      if ((cellValues[j] >> valueOf[k] & 1u) != 0) {
        reach[k] |= Nine(1u << j);
      }
    }
  }
  closeReach(reach, cells);
  // Cell j keeps cell k's value where j takes it and k's chain comes back
  // to j's own value: k reaches j, and j's value reaches k.
  kept = Links{};
  for (Nine left = cells; left != 0; left = withoutLowest(left)) {
    const int j = lowestBit(left);
    for (Nine from = cells; from != 0; from = withoutLowest(from)) {
      const int k = lowestBit(from);
      if ((cellValues[j] >> valueOf[k] & 1u) != 0 && (reach[j] >> k & 1u) != 0) {
        kept[j] |= Nine(1u << valueOf[k]);
      }
    }
  }
  return true;
}

// For a bipartite graph whose nodes `must` (among `nodes`) each need a
// distinct partner, the others one or none: the partners each node has in
// some such matching (kept[a]), or false when there is none. A matching
// found, node a can take another partner b instead of its own where b's
// holder can let it go: b is free, or held by a node that may go without,
// or held by one that can move on to a partner that can be let go along
// such a chain, a's own partner (which a leaves) included.
bool keepMatchable(const Links& links, Nine nodes, Nine must, Links& kept) {
  std::array<std::int8_t, 9> holder;
  holder.fill(-1);
  for (Nine left = must; left != 0; left = withoutLowest(left)) {
    Nine tried = 0;
    if (!augment(lowestBit(left), links, holder, tried)) {
      return false;
    }
  }
  // The partners held by nodes that must keep one, and the partners
  // (as bit b) that each such partner's holder can move on to.
  std::array<std::int8_t, 9> partnerOf;
  partnerOf.fill(-1);
  Nine loose = 0;  // free, or held by a node that may go without
  Links onwards{};
  for (int b = 0; b < 9; ++b) {
    if (holder[b] < 0 || (must >> holder[b] & 1u) == 0) {
      loose |= Nine(1u << b);
    } else {
      partnerOf[holder[b]] = std::int8_t(b);
      onwards[b] = Nine(links[holder[b]] & ~(1u << b));
    }
  }
  // reach[b]: the partners that b's holder can pass it on to along moves,
  // b included; a loose partner ends a chain.
  Links reach{};
  for (int b = 0; b < 9; ++b) {
    reach[b] = Nine(1u << b | ((loose >> b & 1u) != 0 ? 0 : onwards[b]));
  }
  closeReach(reach, Nine(kNine & ~loose));
  kept = Links{};
  for (Nine left = nodes; left != 0; left = withoutLowest(left)) {
    const int a = lowestBit(left);
    const Nine own = partnerOf[a] >= 0 ? Nine(1u << partnerOf[a]) : Nine(0);
    for (Nine partners = links[a]; partners != 0; partners = withoutLowest(partners)) {
      const int b = lowestBit(partners);
      if ((reach[b] & (loose | own)) != 0) {
        kept[a] |= Nine(1u << b);
      }
    }
  }
  return true;
}

}  // namespace

void CandidateGrid::noteChange(CellSet cells, int value) {
  changedValues_ |= ValueMask(1u << value);
  for (; cells != 0; cells = withoutLowest(cells)) {
    changedUnits_ |= unitsOf(firstCell(cells));
  }
}

void CandidateGrid::demand(int unit, int value) {
  demanding_[value] |= 1u << unit;
  touched_[value] |= 1u << unit;
  changedValues_ |= ValueMask(1u << value);
  changedUnits_ |= 1u << unit;
}

CandidateGrid::Narrowing CandidateGrid::deriveDemands() {
  if (changedValues_ == 0 && changedUnits_ == 0) {
    return Narrowing::none;
  }
  PlacesInUnits places;
  for (int v = 0; v < kValues; ++v) {
    std::array<Nine, kUnits>& of = places[v];
    const CellSet cells = candidates_[v];
    for (int i = 0; i < 9; ++i) {
      of[kRows + i] = Nine(static_cast<unsigned>(cells >> (9 * i)) & kNine);
      // Column i: cells i, i + 9, ... i + 63 lie 9 bits apart in the low 64
      // bits of the shifted set; the product moves each to its own bit of
      // the top byte, with no two terms on one bit (so no carry). Then the
      // cell of row 9.
      const auto stride9 = static_cast<std::uint64_t>(cells >> i) & 0x8040201008040201u;
      of[kColumns + i] = Nine((stride9 * 0x0101010101010101u) >> 56 |
                              (static_cast<unsigned>(cells >> (72 + i)) & 1u) << 8);
    }
    for (int box = 0; box < 9; ++box) {
      const int row = box / 3 * 3, shift = box % 3 * 3;
      of[kBoxes + box] = Nine((of[kRows + row] >> shift & kTriple) |
                              (of[kRows + row + 1] >> shift & kTriple) << 3 |
                              (of[kRows + row + 2] >> shift & kTriple) << 6);
    }
  }
  // The rules look where something changed since they last looked; what they
  // change themselves they look at in the next round. The costlier rules wait
  // until the cheaper ones find nothing (what they would have looked at
  // stays to be looked at).
  const ValueMask values = changedValues_;
  const std::uint32_t units = changedUnits_;
  changedValues_ = 0;
  changedUnits_ = 0;
  Narrowing narrowing = lockValuesInLines(places, values);
  if (narrowing == Narrowing::none) {
    narrowing = fitUnits(places, units);
  } else {
    changedUnits_ |= units;
  }
  if (narrowing == Narrowing::none) {
    narrowing = fitValues(places, values);
  } else {
    changedValues_ |= values;
    if (everyUnitTakesAll_) {
      changedUnits_ |= units;  // for fitSmallUnits
    }
    return narrowing;
  }
  if (countsPieces_ && narrowing == Narrowing::none) {
    narrowing = countPieces();
  }
  // The probed grid's rules more, each once the others find nothing: the
  // units' choices of cells and values, where each value can go, and the
  // band and stack fills.
  if (probedRules_) {
    if (narrowing == Narrowing::none) {
      narrowing = fitUnitChoices(units);
    } else {
      changedUnits_ |= units;  // for fitUnitChoices
    }
    if (narrowing == Narrowing::none) {
      narrowing = fitPlacements(values);
    } else {
      changedValues_ |= values;  // for fitPlacements
    }
    if (narrowing == Narrowing::none) {
      narrowing = fillPieces();
    }
  }
  if (narrowing == Narrowing::none && probeFewestOpen_ <= kCells) {
    narrowing = probeValues();
  }
  if (everyUnitTakesAll_) {
    if (narrowing == Narrowing::none) {
      narrowing = fitLayouts(places, values);
    } else {
      changedValues_ |= values;
    }
    if (narrowing == Narrowing::none) {
      narrowing = fitSmallUnits(units);
    } else {
      changedUnits_ |= units;
    }
  }
  return narrowing;
}

CandidateGrid::Narrowing CandidateGrid::countPieces() const {
  std::array<ValueMask, kCells> valuesOfCell{};
  for (CellSet cells = open_; cells != 0; cells = withoutLowest(cells)) {
    const int cell = firstCell(cells);
    valuesOfCell[cell] = candidates(cell);
  }
  // Its units' cells are matched to values (fitUnits): a set within one
  // unit cannot overflow here.
  return piecesOverflow(valuesOfCell, open_, PieceSets::acrossUnits) ? Narrowing::empty
                                                                     : Narrowing::none;
}

CandidateGrid::Narrowing CandidateGrid::fillPieces() const {
  std::array<ValueMask, kCells> valuesOfCell{};
  for (CellSet cells = open_; cells != 0; cells = withoutLowest(cells)) {
    const int cell = firstCell(cells);
    valuesOfCell[cell] = candidates(cell);
  }
  return piecesUnfillable(valuesOfCell, open_, demanding_) ? Narrowing::empty : Narrowing::none;
}

CandidateGrid::Narrowing CandidateGrid::fitPlacements(ValueMask values) {
  Narrowing narrowing = Narrowing::none;
  if (cellCount(open_) > kPlacementsOpenMost) {
    return narrowing;
  }
  // The places tried one by one are those of cells with two values: a cell
  // that has neither of its two in a placement holds nothing, and a search
  // for each place of every cell costs the grid a good part of its steps.
  CellSet any = 0, two = 0, more = 0;
  for (int v = 0; v < kValues; ++v) {
    more |= two & candidates_[v];
    two |= any & candidates_[v];
    any |= candidates_[v];
  }
  const CellSet tried = two & ~more;
  for (; values != 0; values = withoutLowest(values)) {
    const int v = lowestBit(values);
    if (demanding_[v] == 0) {
      continue;  // any one place is a placement
    }
    const ValuePlacements placements = valuePlacements(candidates_[v], demanding_[v], tried);
    if (!placements.any) {
      return Narrowing::empty;
    }
    if (const CellSet gone = candidates_[v] & ~placements.kept; gone != 0) {
      exclude(gone, v);
      narrowing = Narrowing::narrowed;
    }
  }
  return narrowing;
}

CandidateGrid::Narrowing CandidateGrid::fitUnitChoices(std::uint32_t units) {
  Narrowing narrowing = Narrowing::none;
  if (cellCount(open_) > kChoicesOpenMost) {
    return narrowing;
  }
  for (; units != 0; units = withoutLowest(units)) {
    const int unit = lowestBit(units);
    if (cellCount(open_ & kGridTables.unitCells[unit]) < 2) {
      continue;
    }
    Links cellValues{}, valueCells{};
    Nine openCells = 0, valuesWithPlaces = 0, demanded = 0;
    for (int k = 0; k < 9; ++k) {
      const int cell = kUnitCells[unit][k];
      if (isOpen(cell)) {
        cellValues[k] = candidates(cell);
        openCells |= Nine(1u << k);
      }
    }
    for (int v = 0; v < kValues; ++v) {
      demanded |= Nine((demanding_[v] >> unit & 1u) << v);
    }
    for (Nine left = openCells; left != 0; left = withoutLowest(left)) {
      const int k = lowestBit(left);
      for (Nine values = cellValues[k]; values != 0; values = withoutLowest(values)) {
        valueCells[lowestBit(values)] |= Nine(1u << k);
      }
    }
    for (int v = 0; v < kValues; ++v) {
      valuesWithPlaces |= Nine((valueCells[v] != 0) << v);
    }
    // Each open cell takes a distinct value, and each demanded value a
    // distinct cell: a value that a cell takes in no choice of the first
    // kind, or a cell that a value takes in no choice of the second, is not
    // the cell's. A matching of cells to values that covers every open cell
    // and another that covers every demanded value make one that covers
    // both, so each pair that passes both lies in some choice of both.
    Links byCell{}, byValue{};
    if (!keepMatchable(cellValues, openCells, openCells, byCell) ||
        !keepMatchable(valueCells, valuesWithPlaces, demanded, byValue)) {
      return Narrowing::empty;
    }
    for (Nine left = openCells; left != 0; left = withoutLowest(left)) {
      const int k = lowestBit(left);
      for (Nine gone = cellValues[k]; gone != 0; gone = withoutLowest(gone)) {
        const int v = lowestBit(gone);
        if ((byCell[k] >> v & 1u) == 0 || (byValue[v] >> k & 1u) == 0) {
          exclude(cellBit(kUnitCells[unit][k]), v);
          narrowing = Narrowing::narrowed;
        }
      }
    }
  }
  return narrowing;
}

CandidateGrid::Narrowing CandidateGrid::probeValues() {
  if (cellCount(open_) < probeFewestOpen_) {
    return Narrowing::none;
  }
  // Round the open cells from the one whose probe last took a value: the
  // probes of the cells before it were made before that value went and are
  // made again when the round comes back to them, not at once. The grid is
  // probed through when a whole round takes nothing.
  const CellSet before = (CellSet{1} << probeFrom_) - 1;
  for (const CellSet half : {CellSet(open_ & ~before), CellSet(open_ & before)}) {
    for (CellSet cells = half; cells != 0; cells = withoutLowest(cells)) {
      const int cell = firstCell(cells);
      if (probeCell(cell)) {
        probeFrom_ = static_cast<std::int8_t>(cell);
        return Narrowing::narrowed;
      }
    }
  }
  return Narrowing::none;
}

bool CandidateGrid::probeCell(int cell) {
  for (ValueMask left = candidates(cell); left != 0; left = ValueMask(left & (left - 1))) {
    const int value = std::countr_zero(left);
    CandidateGrid probe = *this;
    probe.probeFewestOpen_ = kCells + 1;
    probe.probedRules_ = false;
    probe.place(cell, value);
    if (!probe.settle()) {
      exclude(cellBit(cell), value);
      return true;
    }
  }
  return false;
}

CandidateGrid::Narrowing CandidateGrid::fitSmallUnits(std::uint32_t units) {
  Narrowing narrowing = Narrowing::none;
  for (; units != 0; units = withoutLowest(units)) {
    const int unit = lowestBit(units);
    const CellSet cells = open_ & kGridTables.unitCells[unit];
    if (cellCount(cells) > kFewOpenCells || cellCount(cells) < 2) {
      continue;
    }
    Links cellValues{};
    Nine openCells = 0;
    for (int k = 0; k < 9; ++k) {
      if (isOpen(kUnitCells[unit][k])) {
        cellValues[k] = candidates(kUnitCells[unit][k]);
        openCells |= Nine(1u << k);
      }
    }
    // Every unit of this grid takes its missing values, as many as its open
    // cells: each cell keeps the values it takes in some choice of one value
    // per cell (what goes are hidden and naked pairs, triples and so on).
    Links kept{};
    if (!keepPerfectChoices(cellValues, openCells, kept)) {
      return Narrowing::empty;
    }
    for (Nine left = openCells; left != 0; left = withoutLowest(left)) {
      const int k = lowestBit(left);
      for (Nine gone = Nine(cellValues[k] & ~kept[k]); gone != 0; gone = withoutLowest(gone)) {
        exclude(cellBit(kUnitCells[unit][k]), lowestBit(gone));
        narrowing = Narrowing::narrowed;
      }
    }
  }
  return narrowing;
}

CandidateGrid::Narrowing CandidateGrid::lockValuesInLines(const PlacesInUnits& places,
                                                          ValueMask values) {
  Narrowing narrowing = Narrowing::none;
  for (; values != 0; values = withoutLowest(values)) {
    const int v = lowestBit(values);
    for (std::uint32_t units = demanding_[v]; units != 0; units = withoutLowest(units)) {
      const int unit = lowestBit(units);
      const Nine at = places[v][unit];
      if (at == 0) {
        return Narrowing::empty;
      }
      if ((at & (at - 1)) == 0) {
        continue;  // a single place, which settle fills
      }
      // The one other unit that holds all of them, if any.
      int other = -1;
      const int index = unit % 9;
      for (int third = 0; third < 3; ++third) {
        if ((at & ~(kTriple << (3 * third))) != 0) {
          continue;
        }
        other = unit < kColumns ? kBoxes + index / 3 * 3 + third
                : unit < kBoxes ? kBoxes + third * 3 + index / 3
                                : kRows + index / 3 * 3 + third;
      }
      for (int column = 0; unit >= kBoxes && column < 3; ++column) {
        if ((at & ~(kBoxColumn << column)) == 0) {
          other = kColumns + index % 3 * 3 + column;
        }
      }
      if (other < 0) {
        continue;
      }
      // The value goes to the other unit too, in one of these places.
      if ((demanding_[v] >> other & 1) == 0) {
        demand(other, v);
        narrowing = Narrowing::narrowed;
      }
      if (const CellSet gone =
              candidates_[v] & kGridTables.unitCells[other] & ~kGridTables.unitCells[unit];
          gone != 0) {
        exclude(gone, v);
        narrowing = Narrowing::narrowed;
      }
    }
  }
  return narrowing;
}

CandidateGrid::Narrowing CandidateGrid::fitUnits(const PlacesInUnits& places, std::uint32_t units) {
  std::array<ValueMask, kCells> valuesOfCell{};
  std::array<Nine, kUnits> demandedIn{};
  for (int v = 0; v < kValues; ++v) {
    for (int row = 0; row < 9; ++row) {
      const Nine inRow = places[v][kRows + row];
      for (int column = 0; column < 9; ++column) {
        valuesOfCell[9 * row + column] |= ValueMask((inRow >> column & 1u) << v);
      }
    }
    for (std::uint32_t demanders = demanding_[v]; demanders != 0;
         demanders = withoutLowest(demanders)) {
      demandedIn[lowestBit(demanders)] |= Nine(1u << v);
    }
  }
  Narrowing narrowing = Narrowing::none;
  for (; units != 0; units = withoutLowest(units)) {
    const int unit = lowestBit(units);
    // Cell k of the unit may take the values cellValues[k], value v the cells
    // valueCells[v].
    Links cellValues{}, valueCells{};
    Nine openCells = 0, anyValue = 0;
    for (int i = 0; i < 9; ++i) {
      valueCells[i] = places[i][unit];
      openCells |= valueCells[i];
      cellValues[i] = valuesOfCell[kUnitCells[unit][i]];
      anyValue |= cellValues[i];
    }
    // Every open cell takes a distinct value: the values that every such
    // choice uses are demanded.
    Nine demanded = demandedIn[unit], usedValues = 0;
    if (!matchAll(cellValues, openCells, Nine(~demanded & kNine), usedValues)) {
      return Narrowing::empty;
    }
    if ((anyValue & ~demanded) == 0) {
      // The cells take demanded values only, each a distinct one, as in
      // every unit whose givens are distinct whole numbers 1 to 9: the
      // demanded values that are no more than the cells fit.
      if (std::popcount(demanded) > std::popcount(openCells)) {
        return Narrowing::empty;
      }
      continue;
    }
    for (Nine fresh = Nine(usedValues & ~demanded); fresh != 0; fresh = withoutLowest(fresh)) {
      demand(unit, lowestBit(fresh));
      narrowing = Narrowing::narrowed;
    }
    demanded |= usedValues;
    // Every demanded value takes a distinct cell: a cell that every such
    // choice uses takes a demanded value (which matters where it may take
    // others).
    Nine mixedCells = 0;
    for (int k = 0; k < 9; ++k) {
      mixedCells |= Nine(((cellValues[k] & ~demanded) != 0) << k);
    }
    Nine demandedCells = 0;
    if (!matchAll(valueCells, demanded, mixedCells, demandedCells)) {
      return Narrowing::empty;
    }
    for (; demandedCells != 0; demandedCells = withoutLowest(demandedCells)) {
      const int k = lowestBit(demandedCells);
      const CellSet cell = cellBit(kUnitCells[unit][k]);
      for (Nine others = Nine(cellValues[k] & ~demanded); others != 0;
           others = withoutLowest(others)) {
        exclude(cell, lowestBit(others));
        narrowing = Narrowing::narrowed;
      }
    }
  }
  return narrowing;
}

CandidateGrid::Narrowing CandidateGrid::fitValues(const PlacesInUnits& places, ValueMask values) {
  Narrowing narrowing = Narrowing::none;
  for (; values != 0; values = withoutLowest(values)) {
    const int v = lowestBit(values);
    const std::array<Nine, kUnits>& of = places[v];
    if (demanding_[v] == 0) {
      continue;  // nothing to match
    }
    // Rows and columns.
    Links rowLinks{}, columnLinks{};
    for (int i = 0; i < 9; ++i) {
      rowLinks[i] = of[kRows + i];
      columnLinks[i] = of[kColumns + i];
    }
    if (!matchAcross(v, kRows, rowLinks, kColumns, columnLinks, narrowing)) {
      return Narrowing::empty;
    }
    // Rows and boxes, columns and boxes: a row meets the three boxes of its
    // band, a column those of its stack.
    Links rowBoxes{}, columnBoxes{}, boxRows{}, boxColumns{};
    for (int i = 0; i < 9; ++i) {
      for (int third = 0; third < 3; ++third) {
        const int band = i / 3, stack = i % 3;  // of box i
        rowBoxes[i] |= Nine(((of[kRows + i] >> (3 * third) & kTriple) != 0) << (band * 3 + third));
        columnBoxes[i] |=
            Nine(((of[kColumns + i] >> (3 * third) & kTriple) != 0) << (third * 3 + i / 3));
        boxRows[i] |= Nine(((of[kBoxes + i] >> (3 * third) & kTriple) != 0) << (band * 3 + third));
        boxColumns[i] |=
            Nine(((of[kBoxes + i] & (kBoxColumn << third)) != 0) << (stack * 3 + third));
      }
    }
    if (!matchAcross(v, kRows, rowBoxes, kBoxes, boxRows, narrowing) ||
        !matchAcross(v, kColumns, columnBoxes, kBoxes, boxColumns, narrowing)) {
      return Narrowing::empty;
    }
  }
  return narrowing;
}

bool CandidateGrid::matchAcross(int value, int firstKind, const Links& firstLinks, int secondKind,
                                const Links& secondLinks, Narrowing& narrowing) {
  const Nine demandedFirst = Nine(demanding_[value] >> firstKind & kNine);
  const Nine demandedSecond = Nine(demanding_[value] >> secondKind & kNine);
  // A unit that every choice uses matters where it does not demand the
  // value yet or can take it in units of the other kind that do not.
  Nine wantedFirst = Nine(~demandedFirst & kNine), wantedSecond = Nine(~demandedSecond & kNine);
  for (int i = 0; i < 9; ++i) {
    wantedFirst |= Nine(((firstLinks[i] & ~demandedSecond) != 0) << i);
    wantedSecond |= Nine(((secondLinks[i] & ~demandedFirst) != 0) << i);
  }
  Nine usedFirst = 0, usedSecond = 0;
  if (!matchAll(secondLinks, demandedSecond, wantedFirst, usedFirst) ||
      !matchAll(firstLinks, demandedFirst, wantedSecond, usedSecond)) {
    return false;
  }
  // A unit that every choice for the demanding units of the other kind uses
  // takes the value from one of them: it demands the value, and its cells in
  // the units of the other kind that do not demand it lose it.
  const auto take = [&](int kind, Nine used, const Links& links, int otherKind,
                        Nine otherDemanded) {
    for (; used != 0; used = withoutLowest(used)) {
      const int unit = kind + lowestBit(used);
      if ((demanding_[value] >> unit & 1) == 0) {
        demand(unit, value);
        narrowing = Narrowing::narrowed;
      }
      if ((links[unit - kind] & ~otherDemanded) == 0) {
        continue;
      }
      CellSet gone = candidates_[value] & kGridTables.unitCells[unit];
      for (Nine keep = otherDemanded; keep != 0; keep = withoutLowest(keep)) {
        gone &= ~kGridTables.unitCells[otherKind + lowestBit(keep)];
      }
      if (gone != 0) {
        exclude(gone, value);
        narrowing = Narrowing::narrowed;
      }
    }
  };
  take(firstKind, usedFirst, firstLinks, secondKind, demandedSecond);
  take(secondKind, usedSecond, secondLinks, firstKind, demandedFirst);
  return true;
}

CandidateGrid::Narrowing CandidateGrid::fitLayouts(const PlacesInUnits& places, ValueMask values) {
  Narrowing narrowing = Narrowing::none;
  for (; values != 0; values = withoutLowest(values)) {
    const int v = lowestBit(values);
    // A value that most rows still have to take has layouts to spare
    // nearly always, and weighing them costs most there.
    if (std::popcount(demanding_[v] & kNine) > kLayoutRowsMost) {
      continue;
    }
    std::array<Nine, 9> byRow;
    for (int row = 0; row < 9; ++row) {
      byRow[row] = places[v][kRows + row];
    }
    const ValueLayouts layouts = valueLayouts(byRow, demanding_[v]);
    if (!layouts.any) {
      return Narrowing::empty;
    }
    for (int row = 0; row < 9; ++row) {
      for (Nine gone = Nine(byRow[row] & ~layouts.cellsByRow[row]); gone != 0;
           gone = withoutLowest(gone)) {
        exclude(cellBit(9 * row + lowestBit(gone)), v);
        narrowing = Narrowing::narrowed;
      }
    }
  }
  return narrowing;
}

template <class Visit>
void CandidateGrid::forEachValueLeftOut(Visit visit) const {
  for (int u = 0; u < kUnits; ++u) {
    const CellSet cells = open_ & kGridTables.unitCells[u];
    ValueMask any = 0;
    for (int v = 0; v < kValues; ++v) {
      any |= ValueMask(((candidates_[v] & cells) != 0 ? 1u : 0u) << v);
    }
    if (cells == 0 || std::popcount(any) != cellCount(cells) + 1) {
      continue;
    }
    for (ValueMask left = any; left != 0; left = withoutLowest(left)) {
      const int v = lowestBit(left);
      if ((demanding_[v] >> u & 1) == 0) {
        visit(v, candidates_[v] & cells);
      }
    }
  }
}

Split CandidateGrid::chooseSplit(const UnitFailures& failures, bool /*ways*/) const {
  SUDOKU_ENGINE_REQUIRE(!isComplete());
  if (failures.any() && !everyUnitTakesAll_) {
    return weightedSplit(failures);
  }
  BitCounts<CellSet, 3> counts;
  for (const CellSet cells : candidates_) {
    counts.add(cells);
  }
  if (const CellSet pairs = counts.exactly(2); pairs != 0) {
    const int cell = cellSeeingMost(pairs);
    return Split::onCell(cell, candidates(cell));
  }
  Split best;
  int bestCount = kValues + 1;
  for (int v = 0; v < kValues; ++v) {
    for (std::uint32_t units = demanding_[v]; units != 0; units = withoutLowest(units)) {
      const CellSet places = candidates_[v] & kGridTables.unitCells[lowestBit(units)];
      if (const int count = cellCount(places); count < bestCount) {
        best = Split::onPlaces(v, places);
        bestCount = count;
        if (count == 2) {
          return best;
        }
      }
    }
  }
  for (CellSet cells = open_; cells != 0; cells = withoutLowest(cells)) {
    const int cell = firstCell(cells);
    const ValueMask values = candidates(cell);
    if (const int count = std::popcount(values); count < bestCount) {
      best = Split::onCell(cell, values);
      bestCount = count;
    }
  }
  // A unit that need not take every value but whose open cells can take
  // just one value more than they are leaves out exactly one of those: a
  // value of it that it need not take splits into its places and "nowhere",
  // and the branch that leaves it out makes the unit take all the others,
  // which its rules then use at once. Where it has no more branches than the
  // best split so far, it is taken.
  if (derivesDemands_ && !everyUnitTakesAll_) {
    forEachValueLeftOut([&](int v, CellSet places) {
      if (const int count = cellCount(places) + 1; count <= bestCount) {
        best = Split::onPlacesOrNone(v, places);
        bestCount = count;
      }
    });
  }
  return best;
}

Split CandidateGrid::weightedSplit(const UnitFailures& failures) const {
  // A split of n branches whose cells' units hold w dead ends weighs
  // n / (1 + w), w of a split on places the mean of its cells'; the
  // lightest is taken, the first found of equals.
  Split best;
  double lightest = 1e300;
  const auto offer = [&](const Split& split, int branches, std::uint64_t deadEnds, int cells) {
    const double weight = branches * double(cells) / double(cells + deadEnds);
    if (weight < lightest) {
      lightest = weight;
      best = split;
    }
  };
  for (CellSet cells = open_; cells != 0; cells = withoutLowest(cells)) {
    const int cell = firstCell(cells);
    const ValueMask values = candidates(cell);
    offer(Split::onCell(cell, values), std::popcount(values), failures.ofCell(cell), 1);
  }
  const auto deadEndsOf = [&](CellSet places) {
    std::uint64_t sum = 0;
    for (; places != 0; places = withoutLowest(places)) {
      sum += failures.ofCell(firstCell(places));
    }
    return sum;
  };
  for (int v = 0; v < kValues; ++v) {
    for (std::uint32_t units = demanding_[v]; units != 0; units = withoutLowest(units)) {
      const CellSet places = candidates_[v] & kGridTables.unitCells[lowestBit(units)];
      const int count = cellCount(places);
      offer(Split::onPlaces(v, places), count, deadEndsOf(places), count);
    }
  }
  // As in chooseSplit: a unit whose open cells can take one value more than
  // they are, on a value it need not take.
  if (derivesDemands_) {
    forEachValueLeftOut([&](int v, CellSet places) {
      const int count = cellCount(places);
      offer(Split::onPlacesOrNone(v, places), count + 1, deadEndsOf(places), count);
    });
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
  SUDOKU_ENGINE_REQUIRE(filling.isComplete());
  for (int cell = 0; cell < kCells; ++cell) {
    if (value_[cell] != kGivenCell && value_[cell] != filling.value_[cell]) {
      return cell;
    }
  }
  return -1;
}

}  // namespace sudoku::SUDOKU_SEARCH_COPY
