#include "engine/piece_counts.h"

#include <bit>
#include <cstdint>

namespace sudoku::SUDOKU_SEARCH_COPY {

namespace {

// The pieces of a band or a stack: piece 3 * line + box holds the cells of
// its line (row of a band, column of a stack) in its box, each numbered as
// bit 3 * line + box of a set of pieces.
constexpr int kPieces = 9;

// For each set of pieces, the most of them that lie in distinct lines and
// distinct boxes: the largest matching of lines to boxes through them.
constexpr std::array<std::int8_t, 1 << kPieces> makeLargestMatchings() {
  std::array<std::int8_t, 1 << kPieces> largest{};
  for (int pieces = 0; pieces < (1 << kPieces); ++pieces) {
    int most = 0;
    // Each line takes one box or none (3 means none): 4^3 choices.
    for (int choice = 0; choice < 64; ++choice) {
      int boxes = 0, size = 0;
      bool fits = true;
      for (int line = 0; line < 3 && fits; ++line) {
        const int box = choice >> (2 * line) & 3;
        if (box == 3) {
          continue;
        }
        fits = (pieces >> (3 * line + box) & 1) != 0 && (boxes >> box & 1) == 0;
        boxes |= 1 << box;
        ++size;
      }
      if (fits && size > most) {
        most = size;
      }
    }
    largest[pieces] = static_cast<std::int8_t>(most);
  }
  return largest;
}
constexpr std::array<std::int8_t, 1 << kPieces> kLargestMatching = makeLargestMatchings();

// The bits of each nine-bit set. The engine's files outside the search's
// copies are built for the processor's baseline, which counts bits by a
// routine: a table is quicker.
constexpr std::array<std::int8_t, 1 << kPieces> makeBitCounts() {
  std::array<std::int8_t, 1 << kPieces> bits{};
  for (int set = 1; set < (1 << kPieces); ++set) {
    bits[set] = static_cast<std::int8_t>(bits[set >> 1] + (set & 1));
  }
  return bits;
}
constexpr std::array<std::int8_t, 1 << kPieces> kBitCount = makeBitCounts();

// The cell `slot` (0 to 2) of piece 3 * line + box of band or stack `area`
// (bands 0 to 2, stacks 3 to 5).
constexpr int cellOf(int area, int line, int box, int slot) {
  return area < 3 ? 9 * (3 * area + line) + 3 * box + slot
                  : 9 * (3 * box + slot) + 3 * (area - 3) + line;
}

// The open cells of a band or stack, by how many values each may take (k,
// 2 to 9: a cell with one is placed by the grid's settle, but counts as
// well): for each k and value, the pieces (bit 3 * line + box) with a cell
// of k values that may take the value, and for each k the pieces with at
// least one, two and three cells of k values.
struct AreaCells {
  std::array<std::array<Nine, kValues>, kValues + 1> piecesOf{};
  std::array<std::array<Nine, 3>, kValues + 1> withCells{};
  // The k that some cell has (bit k).
  unsigned levels = 0;
};

AreaCells areaCells(const std::array<ValueMask, kCells>& valuesOfCell, CellSet open, int area) {
  AreaCells cells;
  for (int piece = 0; piece < kPieces; ++piece) {
    std::array<int, kValues + 1> inPiece{};
    for (int slot = 0; slot < 3; ++slot) {
      const int cell = cellOf(area, piece / 3, piece % 3, slot);
      if (((open >> cell) & 1) == 0) {
        continue;
      }
      const ValueMask values = valuesOfCell[cell];
      const int k = kBitCount[values];
      cells.levels |= 1u << k;
      cells.withCells[k][inPiece[k]++] |= Nine(1u << piece);
      for (ValueMask left = values; left != 0; left = ValueMask(left & (left - 1))) {
        cells.piecesOf[k][std::countr_zero(left)] |= Nine(1u << piece);
      }
    }
  }
  return cells;
}

// Whether the cells of the pieces `pieces` with at most k values, for
// some k, take more values than their lines and boxes hold. Cells with few
// values are what crowds a unit; one with many seldom adds to a set that
// overflows, and each k weighs those with more apart.
bool piecesOverflow(const AreaCells& cells, Nine pieces) {
  std::array<Nine, kValues> within{};
  int count = 0;
  for (unsigned levels = cells.levels & ~1u; levels != 0; levels &= levels - 1) {
    const int k = std::countr_zero(levels);
    const std::array<Nine, 3>& with = cells.withCells[k];
    const int more =
        kBitCount[with[0] & pieces] + kBitCount[with[1] & pieces] + kBitCount[with[2] & pieces];
    if (more == 0) {
      continue;
    }
    count += more;
    int room = 0;
    for (int v = 0; v < kValues; ++v) {
      within[v] |= Nine(cells.piecesOf[k][v] & pieces);
      room += kLargestMatching[within[v]];
    }
    if (count > room) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool piecesOverflow(const std::array<ValueMask, kCells>& valuesOfCell, CellSet open,
                    PieceSets sets) {
  // One line or one box: the set lies in one unit.
  const unsigned fewest = sets == PieceSets::acrossUnits ? 2 : 1;
  for (int a = 0; a < 6; ++a) {
    const AreaCells cells = areaCells(valuesOfCell, open, a);
    // The pieces of some of the area's lines in some of its boxes.
    for (unsigned lines = 1; lines < 8; ++lines) {
      if (unsigned(kBitCount[lines]) < fewest) {
        continue;
      }
      for (unsigned boxes = 1; boxes < 8; ++boxes) {
        if (unsigned(kBitCount[boxes]) < fewest) {
          continue;
        }
        Nine pieces = 0;
        for (int line = 0; line < 3; ++line) {
          pieces |= Nine((lines >> line & 1) != 0 ? boxes << (3 * line) : 0);
        }
        if (piecesOverflow(cells, pieces)) {
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace sudoku::SUDOKU_SEARCH_COPY
