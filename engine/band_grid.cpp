#include "engine/band_grid.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "engine/band_boards.h"
#include "engine/bits.h"

namespace sudoku::SUDOKU_SEARCH_COPY {

namespace {

// Row r of a band is kRow << 9 * r, column c kColumn << c, box k kBox << 3 * k.
using band_boards::kBox;
using band_boards::kColumn;
using band_boards::kRow;
using band_boards::kWholeBand;

// A value takes one cell in each row and each box of a band, so the three
// pieces of row it uses (a row's three cells in one box) lie in distinct rows
// and distinct boxes: a matching of the band's rows to its boxes. A piece of
// row in no such matching can take the value in no filling.
struct Tables {
  // For the nine pieces of a band (bit 3 * r + k: row r, box k) that still
  // have a cell for the value, the cells of the pieces that lie in some
  // matching; 0 when there is none.
  std::array<Board, 512> usable{};
  // For the nine cells of one row, the boxes (bit k) they reach.
  std::array<std::uint8_t, 512> boxesOfRow{};
  // The other cells of the row and box of each cell of a band.
  std::array<Board, 27> bandPeers{};
  // For the nine cells of one row, their bits when there is just one of them.
  std::array<std::uint16_t, 512> lone{};
  // For the nine pieces of a band, the matchings (bit m of kMatchings) that
  // use only them: the ways a value can lie in the band. The same holds for
  // the pieces of column of a stack (bit 3 * band + j for its column j).
  std::array<std::uint8_t, 512> ways{};
  // How many ways each set of nine pieces holds, and the pieces of each
  // matching.
  std::array<std::uint8_t, 512> wayCount{};
  std::array<std::uint16_t, 6> wayPieces{};
  // The cells of each set of pieces of row of a band.
  std::array<Board, 512> pieceCells{};
};

// The six ways a value can lie in a band, one piece of row (###) per row and
// per box: way m puts it in box kMatchings[m][r] of row r.
//
//           way 0         way 1         way 2         way 3         way 4         way 5
//   row 0  ### ... ...   ### ... ...   ... ### ...   ... ### ...   ... ... ###   ... ... ###
//   row 1  ... ### ...   ... ... ###   ### ... ...   ... ... ###   ### ... ...   ... ### ...
//   row 2  ... ... ###   ... ### ...   ... ... ###   ### ... ...   ... ### ...   ### ... ...
//
// A stack has the same six, with its columns for the rows and its bands for
// the boxes. Two ways that differ share one piece or none, and never two.
constexpr int kMatchings[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

constexpr Tables makeTables() {
  Tables t;
  for (unsigned pieces = 0; pieces < 512; ++pieces) {
    unsigned used = 0;
    for (const auto& boxOf : kMatchings) {
      unsigned matching = 0;
      for (int r = 0; r < 3; ++r) {
        matching |= 1u << (3 * r + boxOf[r]);
      }
      if ((pieces & matching) == matching) {
        used |= matching;
        t.ways[pieces] |= static_cast<std::uint8_t>(1u << (&boxOf - kMatchings));
      }
    }
    for (int piece = 0; piece < 9; ++piece) {
      if ((pieces >> piece & 1) != 0) {
        t.pieceCells[pieces] |= Board{7} << (9 * (piece / 3) + 3 * (piece % 3));
      }
    }
    t.usable[pieces] = t.pieceCells[used];
    for (int k = 0; k < 3; ++k) {
      if ((pieces & (7u << 3 * k)) != 0) {
        t.boxesOfRow[pieces] |= 1u << k;
      }
    }
    t.lone[pieces] = std::has_single_bit(pieces) ? pieces : 0;
  }
  for (int m = 0; m < 6; ++m) {
    for (int r = 0; r < 3; ++r) {
      t.wayPieces[m] |= static_cast<std::uint16_t>(1u << (3 * r + kMatchings[m][r]));
    }
  }
  for (unsigned pieces = 0; pieces < 512; ++pieces) {
    t.wayCount[pieces] = static_cast<std::uint8_t>(std::popcount(unsigned{t.ways[pieces]}));
  }
  for (int bit = 0; bit < 27; ++bit) {
    const int r = bit / 9, c = bit % 9;
    for (int other = 0; other < 27; ++other) {
      if (other != bit && (other / 9 == r || other % 9 / 3 == c / 3)) {
        t.bandPeers[bit] |= Board{1} << other;
      }
    }
  }
  return t;
}

constexpr Tables kTables = makeTables();

// The pieces of row of a band (bit 3 * r + k: row r, box k) where `board` has
// a cell, as the tables read them.
unsigned rowPiecesOf(Board board) {
  return kTables.boxesOfRow[board & kRow] | kTables.boxesOfRow[board >> 9 & kRow] << 3 |
         kTables.boxesOfRow[board >> 18] << 6;
}

// How a split is weighed (see pairTakingMost): a cell left with one candidate
// counts four times in what a branch takes, and the product of what the two
// branches take weighs 16 against 4 for each dead end.
constexpr std::uint64_t kPairWeight = 4, kProductWeight = 16, kDeadEndWeight = 4;
// A split on ways is asked for only while more cells than this are open:
// near the top of the search, where a value's way through a band settles
// most; further down two-candidate cells end branches sooner.
constexpr int kWaysAbove = 50;

constexpr int kOtherBands[3][2] = {{1, 2}, {0, 2}, {0, 1}};

// The nine boards of a band lie side by side: board 9 * band + value.
constexpr int boardOf(int value, int band) {
  return kValues * band + value;
}
constexpr int bandOfBoard(int board) {
  return board / kValues;
}
constexpr int valueOfBoard(int board) {
  return board % kValues;
}

// The column (0 to 8) of each bit of a band.
constexpr std::array<std::uint8_t, 27> kColumnOf{0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3, 4,
                                                 5, 6, 7, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8};

// The rows and boxes of `band` that have no cell of `board` (bit u for unit
// u), or, when each has one, the band's three rows: they cannot all take the
// value in distinct boxes.
std::uint32_t unitsWithout(int band, Board board) {
  std::uint32_t units = 0;
  for (int k = 0; k < 3; ++k) {
    units |= std::uint32_t{(board & kRow << 9 * k) == 0} << (3 * band + k);
    units |= std::uint32_t{(board & kBox << 3 * k) == 0} << (18 + 3 * band + k);
  }
  return units != 0 ? units : 7u << 3 * band;
}

// Bit i set where byte i of the eight from `bytes` on is not 0: a few
// operations on the eight as one word.
Board nonZeroBytes(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
  }
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  // The top bit of each byte: set where the byte is not 0, with no carry
  // from one byte into the next.
  const std::uint64_t tops = (((word & kLow7) + kLow7) | word) & ~kLow7;
  // Each byte's top bit, bit 8i + 7, moved to bit 56 + i: the multiplier's
  // terms land on distinct bits, so nothing carries into the top byte.
  return static_cast<Board>(((tops >> 7) * 0x0102040810204080) >> 56);
}

}  // namespace

bool BandGrid::fits(const engine::Givens& givens) {
  return ofGivens(givens).has_value();
}

BandGrid BandGrid::start(const engine::Givens& givens) {
  SUDOKU_ENGINE_REQUIRE(fits(givens));
  return *ofGivens(givens);
}

std::optional<BandGrid> BandGrid::ofGivens(const engine::Givens& givens) {
  engine::Grid puzzle;
  bool whole = true;
  for (int cell = 0; cell < kCells; ++cell) {
    const float given = givens[cell];
    // Compared as floats first: NaN and values beyond 9 are not converted.
    const bool inRange = given >= 0 && given <= 9;
    const int value = static_cast<int>(inRange ? given : 0.0f);
    whole = whole && inRange && static_cast<float>(value) == given;
    puzzle[cell] = static_cast<std::uint8_t>(value);
  }
  if (!whole) {
    return std::nullopt;
  }
  return ofPuzzle(puzzle);
}

std::optional<BandGrid> BandGrid::ofPuzzle(const engine::Grid& puzzle) {
  // Per band and value the cells given it, and the other cells of their rows
  // and boxes in the band; per value the columns given it. Only the givens
  // are visited: a puzzle has some twenty among 81 cells.
  std::array<std::array<Board, kValues>, 3> own{}, peers{};
  std::array<std::uint16_t, kValues> columns{};
  std::array<Board, 3> given;
  bool repeated = false;
  for (int band = 0; band < 3; ++band) {
    const std::uint8_t* cells = puzzle.data() + 27 * band;
    given[band] = nonZeroBytes(cells) | nonZeroBytes(cells + 8) << 8 |
                  nonZeroBytes(cells + 16) << 16 | nonZeroBytes(cells + 19) << 19;
    for (Board left = given[band]; left != 0; left = withoutLowest(left)) {
      const int bit = lowestBit(left);
      SUDOKU_ENGINE_REQUIRE(cells[bit] <= 9);
      const int v = cells[bit] - 1;
      const Board cell = Board{1} << bit;
      const auto column = static_cast<std::uint16_t>(1u << kColumnOf[bit]);
      // A cell among the peers of an earlier cell of the same value, or in a
      // column that has the value, repeats it.
      repeated = repeated || (peers[band][v] & cell) != 0 || (columns[v] & column) != 0;
      peers[band][v] |= kTables.bandPeers[bit];
      own[band][v] |= cell;
      columns[v] = static_cast<std::uint16_t>(columns[v] | column);
    }
  }
  // Each given takes its cell from the other values' boards and its value
  // from the rest of its row, box and column, as place() would one by one.
  // The grid is made in the place of the answer (one return of one name).
  std::optional<BandGrid> grid;
  if (!repeated) {
    grid.emplace();
    for (int band = 0; band < 3; ++band) {
      const Board open = kWholeBand & ~given[band];
      grid->open_[band] = open;
      for (int v = 0; v < kValues; ++v) {
        const Board taken = peers[band][v] | columns[v] * kColumn;
        grid->boards_[boardOf(v, band)] = (open & ~taken) | own[band][v];
      }
    }
    for (int v = 0; v < kValues; ++v) {
      grid->placedColumns_[v] = columns[v];
    }
    grid->changed_ = (1u << 27) - 1;
  }
  return grid;
}

std::uint32_t BandGrid::takeFromBand(int band, Board cells) {
  return band_boards::take(&boards_[boardOf(0, band)], cells) << boardOf(0, band);
}

std::uint32_t BandGrid::takeFromOtherBands(int value, int band, Board columns) {
  std::uint32_t changed = 0;
  for (const int other : {kOtherBands[band][0], kOtherBands[band][1]}) {
    const int index = boardOf(value, other);
    const Board board = boards_[index];
    changed |= static_cast<std::uint32_t>((board & columns) != 0) << index;
    boards_[index] = board & ~columns;
  }
  return changed;
}

void BandGrid::placeInBand(int value, int band, Board cell) {
  const int bit = lowestBit(cell);
  const int index = boardOf(value, band);
  // The cell leaves the boards of the other values; a board that loses a cell
  // is looked at again.
  const std::uint32_t changed = takeFromBand(band, cell);
  // The value keeps the cell and leaves the rest of its row and box in this
  // band and its column in the other two.
  boards_[index] = (boards_[index] & ~kTables.bandPeers[bit]) | cell;
  placedColumns_[value] |= static_cast<std::uint16_t>(1u << (bit % 9));
  changed_ |= changed | takeFromOtherBands(value, band, kColumn << (bit % 9));
  open_[band] &= ~cell;
}

void BandGrid::placeLone(int value, int band, Board cells) {
  // The cells are alone in their rows and, after the matching, in their
  // boxes: the value's board keeps them; they leave the other values' boards
  // and their columns leave the value's boards in the other bands.
  const std::uint32_t changed = takeFromBand(band, cells) & ~(1u << boardOf(value, band));
  boards_[boardOf(value, band)] |= cells;
  const unsigned columns = (cells | cells >> 9 | cells >> 18) & kRow;
  placedColumns_[value] |= static_cast<std::uint16_t>(columns);
  changed_ |= changed | takeFromOtherBands(value, band, columns * kColumn);
  open_[band] &= ~cells;
}

void BandGrid::place(int cell, int value) {
  placeInBand(value, cell / 27, Board{1} << (cell % 27));
}

void BandGrid::exclude(CellSet cells, int value) {
  for (int band = 0; band < 3; ++band) {
    if (const Board gone = static_cast<Board>(cells >> (27 * band)) & kWholeBand; gone != 0) {
      boards_[boardOf(value, band)] &= ~gone;
      changed_ |= 1u << boardOf(value, band);
    }
  }
}

bool BandGrid::narrowBoards() {
  // The boards queued now are narrowed one after the other without waiting
  // for each other's placements (they do not depend on one another); their
  // lone cells are placed after.
  const std::uint32_t queued = changed_;
  changed_ = 0;
  std::array<Board, 3 * kValues> lone;
  std::uint32_t withLone = 0;
  for (std::uint32_t left = queued; left != 0; left = withoutLowest(left)) {
    const int index = lowestBit(left);
    Board board = boards_[index];
    const Board usable = kTables.usable[rowPiecesOf(board)];
    if (usable == 0) {
      // A row or a box of the band has no place for the value.
      failedUnits_ = unitsWithout(bandOfBoard(index), board);
      return false;
    }
    boards_[index] = board &= usable;
    // A row with one cell left: the value's only place in the row, or, after
    // the narrowing, in its box.
    lone[index] = (kTables.lone[board & kRow] | kTables.lone[board >> 9 & kRow] << 9 |
                   kTables.lone[board >> 18] << 18) &
                  open_[bandOfBoard(index)];
    withLone |= static_cast<std::uint32_t>(lone[index] != 0) << index;
  }
  for (; withLone != 0; withLone = withoutLowest(withLone)) {
    const int index = lowestBit(withLone), band = bandOfBoard(index);
    // A placement before may have taken a lone cell: its row is then left
    // empty, which the next narrowing of the board finds.
    if (const Board cells = lone[index] & boards_[index] & open_[band]; cells != 0) {
      placeLone(valueOfBoard(index), band, cells);
    }
  }
  return true;
}

bool BandGrid::settle() {
  for (;;) {
    while (changed_ != 0) {
      if (!narrowBoards()) {
        return false;
      }
    }
    const Found cells = placeSingleCells();
    if (cells == Found::noFilling) {
      return false;
    }
    if (cells == Found::something) {
      continue;
    }
    band_boards::ValuePieces valuePieces;
    const Found columns = narrowColumns(valuePieces);
    if (columns == Found::noFilling) {
      return false;
    }
    if (columns == Found::something) {
      continue;
    }
    if (isComplete()) {
      return true;
    }
    // The column pass changed nothing: its pieces still hold.
    const Found pieces = narrowPieces(valuePieces);
    if (pieces != Found::something) {
      return pieces == Found::nothing;
    }
  }
}

BandGrid::Found BandGrid::placeSingleCells() {
  Found found = Found::nothing;
  for (int band = 0; band < 3; ++band) {
    const auto [once, twice] = band_boards::count(&boards_[boardOf(0, band)]);
    if (const Board bare = open_[band] & ~once; bare != 0) {
      failedUnits_ = unitsOf(27 * band + lowestBit(bare));
      return Found::noFilling;  // a cell without a candidate
    }
    for (Board singles = open_[band] & ~twice; singles != 0; singles = withoutLowest(singles)) {
      const Board cell = singles & (~singles + 1);
      int v = 0;
      while (v < kValues && (boards_[boardOf(v, band)] & cell) == 0) {
        ++v;
      }
      if (v == kValues) {
        failedUnits_ = unitsOf(27 * band + lowestBit(cell));
        return Found::noFilling;  // an earlier single of this round took its value
      }
      placeInBand(v, band, cell);
      found = Found::something;
    }
  }
  return found;
}

BandGrid::Found BandGrid::narrowColumns(band_boards::ValuePieces& pieces) {
  band_boards::pieces(boards_.data(), pieces);
  band_boards::ColumnMatching matching;
  band_boards::matchColumns(pieces, matching);
  Board failed = 0;
  for (int value = 0; value < kValues; ++value) {
    failed |= matching.failed[value];
  }
  if (failed != 0) {
    // A column, or a stack, without a way to take a value.
    failedUnits_ = 1u << (9 + lowestBit(failed));
    return Found::noFilling;
  }
  Found found = Found::nothing;
  for (int value = 0; value < kValues; ++value) {
    if (const Board gone = matching.gone[value]; gone != 0) {
      for (int band = 0; band < 3; ++band) {
        if (const Board columns = gone >> 9 * band & kRow; columns != 0) {
          boards_[boardOf(value, band)] &= ~(columns * kColumn);
          changed_ |= 1u << boardOf(value, band);
        }
      }
      found = Found::something;
    }
    // A value with one place left in a column goes there.
    for (Board singles = matching.single[value] & ~placedColumns_[value]; singles != 0;
         singles = withoutLowest(singles)) {
      const Board column = kColumn << lowestBit(singles);
      for (int band = 0; band < 3; ++band) {
        // None when a single placed before took the cell.
        if (const Board cell = boards_[boardOf(value, band)] & column; cell != 0) {
          placeInBand(value, band, cell);
          found = Found::something;
          break;
        }
      }
    }
  }
  return found;
}

namespace {

// The pieces of row and of column of the grid in one word: those of row as
// in band_boards::ValuePieces, those of column from bit 32 on.
using Pieces = std::uint64_t;
constexpr int kColumnPieces = 32;
constexpr Pieces kAllPieces = kWholeBand | Pieces{kWholeBand} << kColumnPieces;
using band_boards::kPieceStarts;
// The first column of each stack, or the first row piece of each box.
constexpr Board kStackStarts = 0x49;

// The units (bit u for unit u) of a piece: its row or column, and its box.
std::uint32_t unitsOfPiece(int bit) {
  if (bit >= kColumnPieces) {
    const int band = (bit - kColumnPieces) / 9, c = (bit - kColumnPieces) % 9;
    return 1u << (9 + c) | 1u << (18 + 3 * band + c / 3);
  }
  const int band = bit % 3, r = bit / 9, k = bit % 9 / 3;
  return 1u << (3 * band + r) | 1u << (18 + 3 * band + k);
}

// The cells of a band that a value, which must lie in the pieces of row
// `rows` (their first cells) and of column `columns` (bit c), cannot take:
// the rest of each one's row or column and box.
Board besidePieces(Board rows, Board columns) {
  const Board rowCells = ((rows | rows >> 3 | rows >> 6) & kColumn) * kRow;
  const Board rowBoxes = ((rows | rows >> 9 | rows >> 18) & kStackStarts) * kBox;
  const Board columnBoxes = ((columns | columns >> 1 | columns >> 2) & kStackStarts) * kBox;
  return ((rowCells | rowBoxes) & ~(rows * 7)) | (columnBoxes & ~(columns * kColumn));
}

}  // namespace

BandGrid::Found BandGrid::narrowPieces(const band_boards::ValuePieces& pieces) {
  // Per value, the pieces that have a cell for it, and of those the ones it
  // must use: the only one of its row in the band, or of its column in the
  // stack. Narrowed boards make these the only ones of their boxes too.
  std::array<Pieces, kValues> can, must;
  BitCounts<Pieces, 4> canCount, mustCount;
#pragma GCC unroll 9
  for (int value = 0; value < kValues; ++value) {
    can[value] = pieces.rows[value] | Pieces{pieces.columns[value]} << kColumnPieces;
    must[value] = pieces.mustRows[value] | Pieces{pieces.mustColumns[value]} << kColumnPieces;
    canCount.add(can[value]);
    mustCount.add(must[value]);
  }
  // A piece's three cells take three distinct values: fewer that can lie in
  // it, or more that must, leave no filling.
  if (const Pieces wrong = (kAllPieces & ~canCount.atLeast(3)) | mustCount.atLeast(4); wrong != 0) {
    failedUnits_ = unitsOfPiece(lowestBit(wrong));
    return Found::noFilling;
  }
  // Where three values must lie in a piece, the others leave it; where only
  // three can, each of them must, and leaves the rest of the piece's row (or
  // column) and box.
  const Pieces taken = mustCount.exactly(3), filled = canCount.exactly(3);
  Found found = Found::nothing;
  for (int value = 0; value < kValues; ++value) {
    const Pieces leave = can[value] & ~must[value] & taken;
    const Pieces keep = can[value] & ~must[value] & filled;
    if ((leave | keep) == 0) {
      continue;
    }
    const Board keptColumns = static_cast<Board>(keep >> kColumnPieces);
    for (int band = 0; band < 3; ++band) {
      const Board leaveRows = static_cast<Board>(leave >> band) & kPieceStarts;
      const Board leaveColumns = static_cast<Board>(leave >> (kColumnPieces + 9 * band)) & kRow;
      const Board keepRows = static_cast<Board>(keep >> band) & kPieceStarts;
      const Board keepColumns = keptColumns >> 9 * band & kRow;
      const Board keptElsewhere =
          (keptColumns >> 9 * kOtherBands[band][0] | keptColumns >> 9 * kOtherBands[band][1]) &
          kRow;
      const Board gone = leaveRows * 7 | leaveColumns * kColumn |
                         besidePieces(keepRows, keepColumns) | keptElsewhere * kColumn;
      const int index = boardOf(value, band);
      if ((boards_[index] & gone) != 0) {
        boards_[index] &= ~gone;
        changed_ |= 1u << index;
        found = Found::something;
      }
    }
  }
  return found;
}

std::optional<Split> BandGrid::waySplit() const {
  // Per band (0 to 2) and stack (3 to 5), the pieces of each value there, as
  // Tables::ways reads them.
  std::array<std::array<unsigned, kValues>, 6> pieces;
  for (int v = 0; v < kValues; ++v) {
    std::array<unsigned, 3> columns;
    for (int band = 0; band < 3; ++band) {
      const Board board = boards_[boardOf(v, band)];
      pieces[band][v] = rowPiecesOf(board);
      columns[band] = (board | board >> 9 | board >> 18) & kRow;
    }
    for (int stack = 0; stack < 3; ++stack) {
      pieces[3 + stack][v] = (columns[0] >> 3 * stack & 7) | (columns[1] >> 3 * stack & 7) << 3 |
                             (columns[2] >> 3 * stack & 7) << 6;
    }
  }
  // A band or stack that is filled has one way per value.
  int unit = -1;
  int fewest = 6 * kValues + 1;
  for (int u = 0; u < 6; ++u) {
    int n = 0;
    for (int v = 0; v < kValues; ++v) {
      n += kTables.wayCount[pieces[u][v]];
    }
    if (n > kValues && n < fewest) {
      fewest = n;
      unit = u;
    }
  }
  if (unit < 0) {
    return std::nullopt;
  }
  // The cells of a set of pieces of the band or stack.
  const auto cellsOf = [unit](unsigned set) {
    if (unit < 3) {
      return CellSet{kTables.pieceCells[set]} << (27 * unit);
    }
    CellSet cells = 0;
    for (int band = 0; band < 3; ++band) {
      cells |= CellSet{(set >> 3 * band & 7) * kColumn << 3 * (unit - 3)} << (27 * band);
    }
    return cells;
  };
  for (const int wanted : {2, 3}) {
    for (int v = 0; v < kValues; ++v) {
      if (kTables.wayCount[pieces[unit][v]] != wanted) {
        continue;
      }
      const unsigned left = kTables.ways[pieces[unit][v]];
      // The pieces that the other ways use: two matchings of three rows to
      // three boxes that differ use between them no third one, so the
      // branches share no filling.
      unsigned others = 0;
      for (unsigned rest = withoutLowest(left); rest != 0; rest = withoutLowest(rest)) {
        others |= kTables.wayPieces[lowestBit(rest)];
      }
      const unsigned first = kTables.wayPieces[lowestBit(left)];
      return Split::onWays(v, cellsOf(pieces[unit][v] & ~first),
                           cellsOf(pieces[unit][v] & ~others));
    }
  }
  return std::nullopt;
}

Split BandGrid::chooseSplit(const UnitFailures& failures, bool ways) const {
  SUDOKU_ENGINE_REQUIRE(!isComplete());
  if (ways && openCount() > kWaysAbove) {
    if (const std::optional<Split> split = waySplit()) {
      return *split;
    }
  }
  std::array<Board, 3> pairs;
  for (int band = 0; band < 3; ++band) {
    BitCounts<Board, 3> counts;
    for (int v = 0; v < kValues; ++v) {
      counts.add(boards_[boardOf(v, band)]);
    }
    pairs[band] = counts.exactly(2) & open_[band];
  }
  if ((pairs[0] | pairs[1] | pairs[2]) != 0) {
    const int cell = pairTakingMost(pairs, failures);
    return Split::onCell(cell, candidates(cell));
  }
  // A value with two places left in a row splits as well as such a cell. Of
  // those rows, the first whose two cells have the fewest candidates: each
  // branch leaves the other cell with the fewest, and ends or settles soonest.
  Split rowSplit{};
  int fewestInRow = 2 * kValues + 1;
  for (int index = 0; index < 3 * kValues; ++index) {
    const Board board = boards_[index];
    for (int r = 0; r < 3; ++r) {
      const Board row = board & (kRow << 9 * r);
      if (std::popcount(row) != 2) {
        continue;
      }
      const int first = 27 * bandOfBoard(index) + lowestBit(row);
      const int second = 27 * bandOfBoard(index) + highestBit(row);
      if (const int n = std::popcount(candidates(first)) + std::popcount(candidates(second));
          n < fewestInRow) {
        fewestInRow = n;
        rowSplit = Split::onPlaces(valueOfBoard(index), CellSet{row} << (27 * bandOfBoard(index)));
      }
    }
  }
  if (fewestInRow <= 2 * kValues) {
    return rowSplit;
  }
  int cell = firstOpenCell();
  int fewest = kValues + 1;
  for (int band = 0; band < 3; ++band) {
    for (Board left = open_[band]; left != 0; left = withoutLowest(left)) {
      const int c = 27 * band + lowestBit(left);
      if (const int n = std::popcount(candidates(c)); n < fewest) {
        fewest = n;
        cell = c;
      }
    }
  }
  return Split::onCell(cell, candidates(cell));
}

int BandGrid::pairTakingMost(const std::array<Board, 3>& pairs,
                             const UnitFailures& failures) const {
  // Per board, its open cells, and those of them with two candidates.
  std::array<Board, 3 * kValues> open, paired;
  for (int index = 0; index < 3 * kValues; ++index) {
    open[index] = boards_[index] & open_[bandOfBoard(index)];
    paired[index] = open[index] & pairs[bandOfBoard(index)];
  }
  HeaviestCell heaviest;
  for (int band = 0; band < 3; ++band) {
    const int firstOther = kOtherBands[band][0], secondOther = kOtherBands[band][1];
    for (Board left = pairs[band]; left != 0; left = withoutLowest(left)) {
      const int bit = lowestBit(left), cell = 27 * band + bit;
      const unsigned values = band_boards::valuesAt(&boards_[boardOf(0, band)], bit);
      // How many of the cells that `boards` holds for value `v` the cell
      // sees: in its row and box, and in its column in the other two bands.
      const Board peers = kTables.bandPeers[bit], column = kColumn << kColumnOf[bit];
      const auto seen = [&](const std::array<Board, 3 * kValues>& boards, int v) {
        const Board inColumn = (boards[boardOf(v, firstOther)] & column) |
                               (boards[boardOf(v, secondOther)] & column) << 1;
        return std::popcount(std::uint64_t{peers & boards[boardOf(v, band)]} |
                             std::uint64_t{inColumn} << 32);
      };
      // What placing value `v` here takes at once: the cell's other
      // candidate, and the value from the open cells it sees, those of them
      // with two candidates then left with one.
      const auto effect = [&](int v) {
        return std::uint64_t(1 + seen(open, v) + (kPairWeight - 1) * seen(paired, v));
      };
      const std::uint64_t weight =
          kProductWeight * effect(lowestBit(values)) * effect(lowestBit(values & (values - 1))) +
          kDeadEndWeight * failures.ofCell(cell);
      heaviest.offer(cell, weight);
    }
  }
  return heaviest.cell();
}

int BandGrid::openCount() const {
  return std::popcount(open_[0]) + std::popcount(open_[1]) + std::popcount(open_[2]);
}

int BandGrid::firstOpenCell() const {
  SUDOKU_ENGINE_REQUIRE(!isComplete());
  for (int band = 0; band < 3; ++band) {
    if (open_[band] != 0) {
      return 27 * band + lowestBit(open_[band]);
    }
  }
  return -1;
}

ValueMask BandGrid::candidates(int cell) const {
  const int band = cell / 27, bit = cell % 27;
  return ValueMask(band_boards::valuesAt(&boards_[boardOf(0, band)], bit));
}

int BandGrid::valueOf(int cell) const {
  const int band = cell / 27;
  const Board bit = Board{1} << (cell % 27);
  for (int v = 0; v < kValues; ++v) {
    if ((boards_[boardOf(v, band)] & bit) != 0) {
      return v;
    }
  }
  return -1;
}

std::array<std::int8_t, kCells> BandGrid::values() const {
  std::array<std::int8_t, kCells> values;
  values.fill(-1);
  for (int band = 0; band < 3; ++band) {
    for (int v = 0; v < kValues; ++v) {
      for (Board left = boards_[boardOf(v, band)] & ~open_[band]; left != 0;
           left = withoutLowest(left)) {
        values[27 * band + lowestBit(left)] = static_cast<std::int8_t>(v);
      }
    }
  }
  return values;
}

int BandGrid::firstDifference(const BandGrid& filling) const {
  SUDOKU_ENGINE_REQUIRE(filling.isComplete());
  for (int band = 0; band < 3; ++band) {
    Board differs = 0;
    for (int v = 0; v < kValues; ++v) {
      differs |= boards_[boardOf(v, band)] ^ filling.boards_[boardOf(v, band)];
    }
    if (differs != 0) {
      return 27 * band + lowestBit(differs);
    }
  }
  return -1;
}

}  // namespace sudoku::SUDOKU_SEARCH_COPY
