#include "engine/piece_counts.h"

#include <algorithm>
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

// The matchings of a band's or stack's lines to its boxes (34, the empty
// one included): the pieces each uses, and its lines and boxes.
struct LineBoxMatching {
  Nine pieces;
  std::uint8_t lines;
  std::uint8_t boxes;
};
constexpr int kLineBoxMatchings = 34;
constexpr std::array<LineBoxMatching, kLineBoxMatchings> makeLineBoxMatchings() {
  // The largest first: most pieces want several values, and a search that
  // fills them tries those first.
  std::array<LineBoxMatching, kLineBoxMatchings> all{};
  int count = 0;
  for (int size = 3; size >= 0; --size) {
    for (int choice = 0; choice < 64; ++choice) {
      LineBoxMatching m{0, 0, 0};
      bool fits = true;
      for (int line = 0; line < 3 && fits; ++line) {
        const int box = choice >> (2 * line) & 3;
        if (box == 3) {
          continue;
        }
        fits = (m.boxes >> box & 1) == 0;
        m.pieces = Nine(m.pieces | 1u << (3 * line + box));
        m.lines = std::uint8_t(m.lines | 1u << line);
        m.boxes = std::uint8_t(m.boxes | 1u << box);
      }
      if (fits && std::popcount(unsigned(m.pieces)) == size) {
        all[count++] = m;
      }
    }
  }
  return all;
}
constexpr std::array<LineBoxMatching, kLineBoxMatchings> kAllMatchings = makeLineBoxMatchings();

// The units of the lines (0 to 2) and boxes (0 to 2) of band or stack `area`.
constexpr int lineUnit(int area, int line) {
  return area < 3 ? 3 * area + line : 9 + 3 * (area - 3) + line;
}
constexpr int boxUnitOf(int area, int box) {
  return area < 3 ? 18 + 3 * area + box : 18 + 3 * box + (area - 3);
}

// The cells of each band and stack.
constexpr std::array<CellSet, 6> makeAreaCells() {
  std::array<CellSet, 6> cells{};
  for (int a = 0; a < 6; ++a) {
    for (int piece = 0; piece < kPieces; ++piece) {
      for (int slot = 0; slot < 3; ++slot) {
        cells[a] |= CellSet{1} << cellOf(a, piece / 3, piece % 3, slot);
      }
    }
  }
  return cells;
}
constexpr std::array<CellSet, 6> kAreaCells = makeAreaCells();

// A band or stack with more open cells than this fills its pieces nearly
// always, and its search takes longest: it is not weighed. The bands that
// climbed trials could not fill had 16 and 17; a nearly empty grid's have
// more than 20.
constexpr int kFillOpenMost = 20;

// The search for one matching per value whose pieces add up to each
// piece's open cells: counts of pieces as two bits each (at most three).
// A branch ends where a piece, a line or a box needs more values than the
// values still to choose can bring it (each brings one at most), and where
// it reaches counts that failed before.
class PieceFill {
 public:
  static constexpr int kBudget = 2048;
  static constexpr int kMemo = 1024;

  explicit PieceFill(const std::array<int, kPieces>& cellsOf) : cellsOf_(cellsOf) {
    for (int p = 0; p < kPieces; ++p) {
      target_ |= std::uint32_t(cellsOf[p]) << (2 * p);
    }
  }

  // The matchings of the value searched `index`-th (its pieces).
  void setOptions(int index, const std::array<Nine, kLineBoxMatchings>& pieces, int count) {
    optionCount_[index] = count;
    for (int k = 0; k < count; ++k) {
      options_[index][k] = pieces[k];
      std::uint32_t step = 0;
      for (Nine left = pieces[k]; left != 0; left &= Nine(left - 1)) {
        step += 1u << (2 * std::countr_zero(unsigned(left)));
      }
      steps_[index][k] = step;
    }
  }

  // Whether some choice exists; a search past its budget says yes.
  bool fills() {
    for (int i = kValues - 1; i >= 0; --i) {
      Nine through = 0;
      for (int k = 0; k < optionCount_[i]; ++k) {
        through |= options_[i][k];
      }
      for (int p = 0; p < kPieces; ++p) {
        reach_[i].pieces[p] = std::int8_t(reach_[i + 1].pieces[p] + (through >> p & 1));
      }
      for (int t = 0; t < 3; ++t) {
        reach_[i].lines[t] = std::int8_t(reach_[i + 1].lines[t] + ((through >> (3 * t) & 7u) != 0));
        reach_[i].boxes[t] = std::int8_t(reach_[i + 1].boxes[t] + ((through >> t & 0x49u) != 0));
      }
    }
    return fill(0, 0);
  }

 private:
  struct Reach {
    std::array<std::int8_t, kPieces> pieces{};
    std::array<std::int8_t, 3> lines{}, boxes{};
  };

  bool fill(int index, std::uint32_t counts) {
    if (index == kValues) {
      return counts == target_;
    }
    if (--budget_ < 0) {
      return true;
    }
    const Reach& reach = reach_[index];
    std::array<int, 3> lineNeeds{}, boxNeeds{};
    Nine full = 0;
    for (int p = 0; p < kPieces; ++p) {
      const int left = cellsOf_[p] - int(counts >> (2 * p) & 3);
      if (left > reach.pieces[p]) {
        return false;
      }
      lineNeeds[p / 3] += left;
      boxNeeds[p % 3] += left;
      full |= Nine((left == 0) << p);
    }
    for (int t = 0; t < 3; ++t) {
      if (lineNeeds[t] > reach.lines[t] || boxNeeds[t] > reach.boxes[t]) {
        return false;
      }
    }
    const std::uint32_t key = std::uint32_t(index) << 18 | counts;
    std::uint32_t& slot = failed_[(key * 2654435761u) >> 22 & (kMemo - 1)];
    if (slot == key + 1) {
      return false;
    }
    for (int k = 0; k < optionCount_[index]; ++k) {
      if ((options_[index][k] & full) == 0 && fill(index + 1, counts + steps_[index][k])) {
        return true;
      }
    }
    slot = key + 1;
    return false;
  }

  const std::array<int, kPieces>& cellsOf_;
  std::array<std::array<Nine, kLineBoxMatchings>, kValues> options_{};
  std::array<std::array<std::uint32_t, kLineBoxMatchings>, kValues> steps_{};
  std::array<int, kValues> optionCount_{};
  // For each value in the order searched, how many of the values from it on
  // can bring a piece, a line or a box a value.
  std::array<Reach, kValues + 1> reach_{};
  std::uint32_t target_ = 0;
  int budget_ = kBudget;
  std::array<std::uint32_t, kMemo> failed_{};
};

// Whether band or stack `area` can give each value a matching of its lines
// to its boxes through the pieces that may take it, covering the lines and
// boxes that demand it, with as many values in each piece as it has open
// cells.
bool piecesFill(const std::array<ValueMask, kCells>& valuesOfCell, CellSet open,
                const std::array<std::uint32_t, kValues>& demanding, int area) {
  std::array<int, kPieces> cellsOf{};
  std::array<Nine, kValues> placesOf{};
  for (int piece = 0; piece < kPieces; ++piece) {
    for (int slot = 0; slot < 3; ++slot) {
      const int cell = cellOf(area, piece / 3, piece % 3, slot);
      if (((open >> cell) & 1) == 0) {
        continue;
      }
      ++cellsOf[piece];
      for (ValueMask left = valuesOfCell[cell]; left != 0; left = ValueMask(left & (left - 1))) {
        placesOf[std::countr_zero(left)] |= Nine(1u << piece);
      }
    }
  }
  PieceFill fill(cellsOf);
  std::array<int, kValues> order{};
  std::array<std::array<Nine, kLineBoxMatchings>, kValues> byValue{};
  std::array<int, kValues> countOf{};
  for (int v = 0; v < kValues; ++v) {
    unsigned lines = 0, boxes = 0;
    for (int i = 0; i < 3; ++i) {
      lines |= (demanding[v] >> lineUnit(area, i) & 1u) << i;
      boxes |= (demanding[v] >> boxUnitOf(area, i) & 1u) << i;
    }
    for (const LineBoxMatching& m : kAllMatchings) {
      if ((m.pieces & ~placesOf[v]) == 0 && (lines & ~m.lines) == 0 && (boxes & ~m.boxes) == 0) {
        byValue[v][countOf[v]++] = m.pieces;
      }
    }
    if (countOf[v] == 0) {
      return false;
    }
    order[v] = v;
  }
  std::sort(order.begin(), order.end(), [&](int a, int b) { return countOf[a] < countOf[b]; });
  for (int i = 0; i < kValues; ++i) {
    fill.setOptions(i, byValue[order[i]], countOf[order[i]]);
  }
  return fill.fills();
}

}  // namespace

bool piecesUnfillable(const std::array<ValueMask, kCells>& valuesOfCell, CellSet open,
                      const std::array<std::uint32_t, kValues>& demanding) {
  for (int a = 0; a < 6; ++a) {
    if (cellCount(open & kAreaCells[a]) > kFillOpenMost) {
      continue;
    }
    if (!piecesFill(valuesOfCell, open, demanding, a)) {
      return true;
    }
  }
  return false;
}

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
