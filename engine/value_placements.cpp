#include "engine/value_placements.h"

#include <array>

#include "engine/bits.h"

namespace sudoku::SUDOKU_SEARCH_COPY {

namespace {

struct PlacementTables {
  std::array<CellSet, kUnits> unitCells{};
  // The cell and the other cells of its three units.
  std::array<CellSet, kCells> withPeers{};
};

constexpr PlacementTables makePlacementTables() {
  PlacementTables t;
  for (int cell = 0; cell < kCells; ++cell) {
    for (const int u : {rowUnit(cell), columnUnit(cell), boxUnit(cell)}) {
      t.unitCells[u] |= CellSet{1} << cell;
    }
  }
  for (int cell = 0; cell < kCells; ++cell) {
    for (const int u : {rowUnit(cell), columnUnit(cell), boxUnit(cell)}) {
      t.withPeers[cell] |= t.unitCells[u];
    }
  }
  return t;
}
constexpr PlacementTables kPlacementTables = makePlacementTables();

// The steps of one search for a placement.
constexpr int kPlacementSearchSteps = 512;

// A placement of the places `open` that covers the units `need` (none of
// whose places has been taken yet), searched on the demanding unit with the
// fewest places: its cells, or 0 with `found` false. `steps` counts down;
// at 0 the search gives up (`found` false, `exhausted` false).
struct PlacementSearch {
  int steps = kPlacementSearchSteps;
  bool gaveUp = false;

  [[SUDOKU_SEARCH_TARGET]] bool find(CellSet open, std::uint32_t need, CellSet& taken) {
    if (need == 0) {
      return true;
    }
    if (--steps < 0) {
      gaveUp = true;
      return false;
    }
    CellSet fewest = 0;
    int fewestCount = kCells + 1;
    for (std::uint32_t units = need; units != 0; units = withoutLowest(units)) {
      const CellSet at = open & kPlacementTables.unitCells[lowestBit(units)];
      const int count = cellCount(at);
      if (count < fewestCount) {
        fewest = at;
        fewestCount = count;
        if (count <= 1) {
          break;
        }
      }
    }
    for (CellSet left = fewest; left != 0; left = withoutLowest(left)) {
      const int cell = firstCell(left);
      if (find(open & ~kPlacementTables.withPeers[cell], need & ~unitsOf(cell), taken)) {
        taken |= CellSet{1} << cell;
        return true;
      }
      if (gaveUp) {
        return false;
      }
    }
    return false;
  }
};

}  // namespace

ValuePlacements valuePlacements(CellSet places, std::uint32_t demanding, CellSet tried) {
  ValuePlacements result{false, 0};
  {
    PlacementSearch search;
    CellSet taken = 0;
    if (!search.find(places, demanding, taken)) {
      // No placement, or one too hard to find: nothing is taken then.
      result.any = search.gaveUp;
      result.kept = search.gaveUp ? places : 0;
      return result;
    }
    result.any = true;
    result.kept = taken;
  }
  // Each place not in a placement found yet: a placement that holds it.
  result.kept |= places & ~tried;
  for (CellSet left = places & ~result.kept; left != 0; left = withoutLowest(left)) {
    const int cell = firstCell(left);
    if ((result.kept >> cell & 1) != 0) {
      continue;
    }
    PlacementSearch search;
    CellSet taken = 0;
    if (search.find(places & ~kPlacementTables.withPeers[cell], demanding & ~unitsOf(cell),
                    taken)) {
      result.kept |= taken | CellSet{1} << cell;
    } else if (search.gaveUp) {
      result.kept |= CellSet{1} << cell;
    }
  }
  return result;
}

}  // namespace sudoku::SUDOKU_SEARCH_COPY
