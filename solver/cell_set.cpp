#include "solver/cell_set.h"

#include <algorithm>
#include <array>

namespace sudoku {

namespace {

// The other cells of the row, column and box of each cell.
constexpr std::array<CellSet, kCells> makePeers() {
  std::array<CellSet, kCells> peers{};
  for (int cell = 0; cell < kCells; ++cell) {
    for (int other = 0; other < kCells; ++other) {
      const bool sameBox = other / 27 == cell / 27 && other % 9 / 3 == cell % 9 / 3;
      if (other != cell && (other / 9 == cell / 9 || other % 9 == cell % 9 || sameBox)) {
        peers[cell] |= CellSet{1} << other;
      }
    }
  }
  return peers;
}

constexpr std::array<CellSet, kCells> kPeers = makePeers();

}  // namespace

int cellSeeingMost(CellSet cells) {
  // The count in the high bits, the cell reversed in the low ones: the
  // greatest key is the first cell of the greatest count (found without a
  // branch on the counts, which a predictor cannot guess).
  int best = 0;
  for (CellSet left = cells; left != 0; left &= left - 1) {
    const int c = firstCell(left);
    best = std::max(best, cellCount(kPeers[c] & cells) << 7 | (127 - c));
  }
  return 127 - (best & 127);
}

}  // namespace sudoku
