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

// The cell `slot` (0 to 2) of piece 3 * line + box of band or stack `area`
// (bands 0 to 2, stacks 3 to 5).
constexpr int cellOf(int area, int line, int box, int slot) {
  return area < 3 ? 9 * (3 * area + line) + 3 * box + slot
                  : 9 * (3 * box + slot) + 3 * (area - 3) + line;
}

// The open cells of a band or stack: the piece of each and the values it
// may take, and how many cells have at most k values (k = 1 to 9).
struct AreaCells {
  std::array<std::uint8_t, 27> piece{};
  std::array<ValueMask, 27> values{};
  int count = 0;
};

// Whether the cells of the pieces `pieces` with at most k values, for
// some k, take more values than their lines and boxes hold. Cells with few
// values are what crowds a unit; one with many seldom adds to a set that
// overflows, and each k weighs those with more apart.
bool piecesOverflow(const AreaCells& area, Nine pieces) {
  std::array<std::array<Nine, kValues>, kValues + 1> piecesOf{};  // by k, by value
  std::array<int, kValues + 1> cells{};
  for (int i = 0; i < area.count; ++i) {
    if ((pieces >> area.piece[i] & 1) == 0) {
      continue;
    }
    const int k = std::popcount(area.values[i]);
    ++cells[k];
    for (ValueMask values = area.values[i]; values != 0;
         values = ValueMask(values & (values - 1))) {
      piecesOf[k][std::countr_zero(values)] |= Nine(1u << area.piece[i]);
    }
  }
  std::array<Nine, kValues> within{};
  int count = 0;
  for (int k = 1; k <= kValues; ++k) {
    if (cells[k] == 0) {
      continue;
    }
    count += cells[k];
    int room = 0;
    for (int v = 0; v < kValues; ++v) {
      within[v] |= piecesOf[k][v];
      room += kLargestMatching[within[v]];
    }
    if (count > room) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool piecesOverflow(const std::array<ValueMask, kCells>& valuesOfCell, CellSet open) {
  for (int a = 0; a < 6; ++a) {
    AreaCells area;
    for (int piece = 0; piece < kPieces; ++piece) {
      for (int slot = 0; slot < 3; ++slot) {
        const int cell = cellOf(a, piece / 3, piece % 3, slot);
        if (((open >> cell) & 1) != 0) {
          area.piece[area.count] = static_cast<std::uint8_t>(piece);
          area.values[area.count++] = valuesOfCell[cell];
        }
      }
    }
    // The pieces of some of the area's lines in some of its boxes.
    for (unsigned lines = 1; lines < 8; ++lines) {
      for (unsigned boxes = 1; boxes < 8; ++boxes) {
        Nine pieces = 0;
        for (int line = 0; line < 3; ++line) {
          pieces |= Nine((lines >> line & 1) != 0 ? boxes << (3 * line) : 0);
        }
        if (piecesOverflow(area, pieces)) {
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace sudoku::SUDOKU_SEARCH_COPY
