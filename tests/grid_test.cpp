#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/band_boards.h"
#include "engine/band_grid.h"
#include "engine/candidate_grid.h"
#include "engine/piece_counts.h"
#include "engine/value_layouts.h"
#include "engine/value_placements.h"
#include "program/solve_puzzle.h"
#include "tests/case_table.h"
#include "tests/climbed_puzzles.h"
#include "tests/puzzle_generators.h"
#include "tests/test_puzzles.h"

namespace sudoku::test {
namespace {

struct FitsCase {
  std::string what;
  std::vector<std::pair<int, float>> givens;  // position, value
  bool fits;
};

TEST(BandGrid, FitsOnlyPuzzlesWithDistinctWholeGivens) {
  const std::vector<FitsCase> cases = {
      {"no givens", {}, true},
      {"distinct givens 1 and 9", {{1, 1}, {2, 9}, {81, 1}}, true},
      {"equal values in other units", {{1, 5}, {15, 5}, {81, 5}}, true},
      {"a fraction", {{40, 2.5f}}, false},
      {"just above a whole value", {{40, 9.000001f}}, false},
      {"ten", {{40, 10}}, false},
      {"a negative value", {{40, -3}}, false},
      {"a large value", {{40, 1e6f}}, false},
      {"equal givens in a row", {{10, 8}, {12, 8}}, false},
      {"equal givens in a column", {{3, 4}, {75, 4}}, false},
      {"equal givens in a box", {{1, 6}, {21, 6}}, false},
  };
  forEachCase(cases, [&](const FitsCase& c) {
    EXPECT_EQ(BandGrid::fits(engineGivens(givensAt(c.givens))), c.fits) << c.what;
  });
}

// The grid of a puzzle is made in one pass over its givens: it must be what
// placing them one by one on an empty grid leaves, and none exactly where
// two equal givens share a row, a column (in one band or across bands) or a
// box. Random givens repeat in most puzzles; cut ones never do.
TEST(BandGrid, StartsAsItsGivensPlacedOneByOne) {
  std::vector<Givens> puzzles = randomPuzzles(20270101, 1500, 12);
  for (const Givens& givens : cutPuzzles(20270102, 500, 24)) {
    puzzles.push_back(givens);
  }
  int made = 0, refused = 0;
  for (const Givens& givens : puzzles) {
    engine::Grid puzzle{};
    for (int cell = 0; cell < 81; ++cell) {
      puzzle[cell] = static_cast<std::uint8_t>(givens[cell + 1]);
    }
    bool repeated = false;
    for (int a = 0; a < 81; ++a) {
      for (int b = a + 1; b < 81; ++b) {
        const bool shareUnit =
            a / 9 == b / 9 || a % 9 == b % 9 || (a / 27 == b / 27 && a % 9 / 3 == b % 9 / 3);
        repeated = repeated || (puzzle[a] != 0 && puzzle[a] == puzzle[b] && shareUnit);
      }
    }
    const std::optional<BandGrid> grid = BandGrid::ofPuzzle(puzzle);
    ASSERT_EQ(grid.has_value(), !repeated);
    ASSERT_EQ(BandGrid::fits(engineGivens(givens)), !repeated);
    if (!grid) {
      ++refused;
      continue;
    }
    ++made;
    BandGrid placed = BandGrid::start(engine::Givens{});
    for (int cell = 0; cell < 81; ++cell) {
      if (puzzle[cell] != 0) {
        placed.place(cell, puzzle[cell] - 1);
      }
    }
    for (int cell = 0; cell < 81; ++cell) {
      ASSERT_EQ(grid->isOpen(cell), placed.isOpen(cell)) << cell;
      ASSERT_EQ(grid->candidates(cell), placed.candidates(cell)) << cell;
    }
    BandGrid settled = *grid;
    ASSERT_EQ(settled.settle(), placed.settle());
    EXPECT_EQ(settled.values(), placed.values());
  }
  EXPECT_GT(made, 600);
  EXPECT_GT(refused, 300);
}
// Positions 1 to 81 in reading order; bit u of failedUnits stands for unit u
// (rows 0 to 8, columns 9 to 17, boxes 18 to 26).
struct DeadEndCase {
  std::string what;
  std::vector<std::pair<int, float>> givens;  // position, value
  std::uint32_t units;                        // the units named, and no others
};

TEST(BandGrid, NamesTheUnitsWhereItFindsNoFilling) {
  const std::vector<DeadEndCase> cases = {
      // Row 1 holds 1 to 8 in columns 2 to 9 and column 1 holds the 9.
      {"a row without a place for 9",
       {{2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}, {9, 8}, {73, 9}},
       1u << 0},
      // Column 1 holds 1 to 6 in rows 1 to 6, and rows 7 to 9 hold their 9
      // elsewhere.
      {"a column without a place for 9",
       {{1, 1}, {10, 2}, {19, 3}, {28, 4}, {37, 5}, {46, 6}, {58, 9}, {70, 9}, {74, 9}},
       1u << 9},
      // The top left box holds 1 to 8 beside its first cell, and row 1 the 9.
      {"a box without a place for 9",
       {{2, 1}, {3, 2}, {10, 3}, {11, 4}, {12, 5}, {19, 6}, {20, 7}, {21, 8}, {6, 9}},
       1u << 18},
      // Column 1 holds 1 to 8 in rows 2 to 9 and row 1 holds the 9: the top
      // left cell has no candidate, in its row, column and box.
      {"a cell without a candidate",
       {{10, 1}, {19, 2}, {28, 3}, {37, 4}, {46, 5}, {55, 6}, {64, 7}, {73, 8}, {9, 9}},
       1u << 0 | 1u << 9 | 1u << 18},
  };
  forEachCase(cases, [&](const DeadEndCase& c) {
    BandGrid grid = BandGrid::start(engineGivens(givensAt(c.givens)));
    ASSERT_FALSE(grid.settle()) << c.what;
    EXPECT_EQ(grid.failedUnits(), c.units) << c.what;
  });
}

TEST(BandGrid, SplitsWhereBranchesCameToDeadEnds) {
  // Row 1 holds 1 to 7: its last two cells are the only ones with two
  // candidates (8 and 9), and each sees the other.
  BandGrid grid = BandGrid::start(
      engineGivens(givensAt({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}})));
  ASSERT_TRUE(grid.settle());
  UnitFailures failures;
  const Split first = grid.chooseSplit(failures, false);
  EXPECT_EQ(first.kind, Split::Kind::cell);
  EXPECT_EQ(first.cell, 7);  // alike: the first in reading order
  EXPECT_EQ(first.values, 0x180);
  failures.add(1u << 17);  // a dead end in column 9
  EXPECT_EQ(grid.chooseSplit(failures, false).cell, 8);
  failures.add(1u << 16);  // and as many in column 8
  EXPECT_EQ(grid.chooseSplit(failures, false).cell, 7);
}

// Near the top of the search a value's ways through a band or a stack split
// the grid: each filling keeps the value off the cells that one branch takes
// it from, and only one. Checked with the first filling of sparse puzzles cut
// from random fillings.
TEST(BandGrid, SplitsOnWaysSoThatEachFillingLiesInOneBranch) {
  int splits = 0;
  for (const Givens& givens : cutPuzzles(20261225, 300, 20)) {
    const PuzzleState start = preparedState(Profile::first, givens);
    BandGrid grid = BandGrid::start(engineGivens(givens));
    ASSERT_TRUE(grid.settle());
    const Split split = grid.chooseSplit(UnitFailures{}, true);
    if (split.kind != Split::Kind::ways) {
      continue;
    }
    ++splits;
    PuzzleState solved = start;
    solvePuzzle(solved, StatementCheck{});
    int branches = 0;
    for (const CellSet away : split.away) {
      bool keeps = true;
      for (int cell = 0; cell < kCells; ++cell) {
        keeps = keeps && !((away >> cell & 1) != 0 &&
                           solved.values[cell + 1] == static_cast<float>(split.value + 1));
      }
      branches += keeps ? 1 : 0;
    }
    EXPECT_EQ(branches, 1) << splits;
    EXPECT_NE(grid.chooseSplit(UnitFailures{}, false).kind, Split::Kind::ways);
  }
  EXPECT_GT(splits, 100);
}

// Positions are 1 to 81 in reading order; candidates bit v for value v + 1.
struct PieceCase {
  std::string what;
  std::vector<std::pair<int, float>> givens;  // position, value
  int position;                               // whose candidates are checked
  unsigned candidates;
};

// A row's or a column's three cells in one box hold three values: three
// that must lie there take its cells, though each could go to any of them.
TEST(BandGrid, APieceOfThreeCellsTakesThreeValues) {
  const std::vector<PieceCase> cases = {
      // Rows 2 and 3 hold 1, 2 and 3 in boxes 2 and 3: in row 1 they lie in
      // columns 1 to 3.
      {"a piece of row", {{13, 1}, {14, 2}, {15, 3}, {25, 1}, {26, 2}, {27, 3}}, 1, 0b111},
      // The same turned over: columns 2 and 3 hold them in boxes 4 and 7.
      {"a piece of column", {{29, 1}, {38, 2}, {47, 3}, {57, 1}, {66, 2}, {75, 3}}, 1, 0b111},
  };
  forEachCase(cases, [&](const PieceCase& c) {
    BandGrid grid = BandGrid::start(engineGivens(givensAt(c.givens)));
    ASSERT_TRUE(grid.settle()) << c.what;
    EXPECT_EQ(grid.candidates(c.position - 1), c.candidates) << c.what;
  });
}

// Puzzles that the settle alone shows to have no filling, as a piece of
// column has more values that must lie in it than cells, or fewer that can.
TEST(BandGrid, SettlesWithoutASplitWhereAPieceCannotBeFilled) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"thirteen givens",
       "000000640000500000006000800030000000005000000609000000800000000000090065400000000"},
      // Column 3's 1, 4 and 5 fit only rows 7 and 8.
      {"ten givens and a 1 in row 1, column 1",
       "100900704500000000400000000000000000000000000000000000030000000060000000000005410"},
  };
  forEachCase(cases, [&](const std::pair<std::string, std::string>& c) {
    BandGrid grid = BandGrid::start(engineGivens(givensFromLine(c.second)));
    EXPECT_FALSE(grid.settle()) << c.first;
  });
}

// The nine boards of a band are taken from and read four at a time where the
// processor allows it: the same as one by one, on random boards.
TEST(BandBoards, FourAtATimeAgreesWithOneByOne) {
  std::mt19937 random(20261224);
  std::uniform_int_distribution<std::uint32_t> board(0, (1u << 27) - 1);
  for (int trial = 0; trial < 2000; ++trial) {
    std::array<Board, 9> boards, copy;
    for (auto& b : boards) {
      b = board(random) & board(random);  // sparse, as boards are in a search
    }
    for (int bit = 0; bit < 27; ++bit) {
      ASSERT_EQ(band_boards::valuesAt(boards.data(), bit),
                band_boards::valuesAtOneByOne(boards.data(), bit));
    }
    const band_boards::CellCounts counts = band_boards::count(boards.data());
    const band_boards::CellCounts countsOneByOne = band_boards::countOneByOne(boards.data());
    ASSERT_EQ(counts.once, countsOneByOne.once);
    ASSERT_EQ(counts.twice, countsOneByOne.twice);
    copy = boards;
    const Board cells = board(random) & board(random) & board(random);
    ASSERT_EQ(band_boards::take(boards.data(), cells),
              band_boards::takeOneByOne(copy.data(), cells));
    ASSERT_EQ(boards, copy);
    // The pieces of a grid's 27 boards, from three bands of such boards.
    std::array<Board, 27> grid;
    for (auto& b : grid) {
      b = board(random) & board(random);
    }
    band_boards::ValuePieces fourAtATime, oneByOne;
    band_boards::pieces(grid.data(), fourAtATime);
    band_boards::piecesOneByOne(grid.data(), oneByOne);
    ASSERT_EQ(fourAtATime.rows, oneByOne.rows);
    ASSERT_EQ(fourAtATime.columns, oneByOne.columns);
    ASSERT_EQ(fourAtATime.mustRows, oneByOne.mustRows);
    ASSERT_EQ(fourAtATime.mustColumns, oneByOne.mustColumns);
    ASSERT_EQ(fourAtATime.columnsTwice, oneByOne.columnsTwice);
    band_boards::ColumnMatching matchedFour, matchedOne;
    band_boards::matchColumns(oneByOne, matchedFour);
    band_boards::matchColumnsOneByOne(oneByOne, matchedOne);
    ASSERT_EQ(matchedFour.gone, matchedOne.gone);
    ASSERT_EQ(matchedFour.single, matchedOne.single);
    ASSERT_EQ(matchedFour.failed, matchedOne.failed);
  }
}

// A filling's values 0 to 8 by cell 0 to 80, as the grids take them.
std::array<int, 81> valuesByCell(const Givens& filling) {
  std::array<int, 81> values{};
  for (int cell = 0; cell < 81; ++cell) {
    values[cell] = static_cast<int>(filling[cell + 1]) - 1;
  }
  return values;
}

// A random part of a filling: `givenCount` of its cells, the rest left in
// `order` after them. The last `oddCount` cells of the order get a given that
// is not a whole 1 to 9 instead, so that the units they sit in demand nothing
// to begin with; as such a given excludes nothing, the filling still fits the
// other cells.
struct PartOfFilling {
  Givens givens{};
  std::array<int, 81> order{};
  std::vector<int> oddCells;
};

PartOfFilling partOf(const std::array<int, 81>& filling, int givenCount, int oddCount,
                     std::mt19937& random) {
  PartOfFilling part;
  std::iota(part.order.begin(), part.order.end(), 0);
  std::shuffle(part.order.begin(), part.order.end(), random);
  for (int i = 0; i < givenCount; ++i) {
    part.givens[part.order[i] + 1] = static_cast<float>(filling[part.order[i]] + 1);
  }
  constexpr std::array<float, 4> kOdd{2.5f, 10, -3, 1e6f};
  for (int i = 0; i < oddCount; ++i) {
    const int cell = part.order[80 - i];
    part.givens[cell + 1] = kOdd[i % 4];
    part.oddCells.push_back(cell);
  }
  return part;
}

// The rules of a CandidateGrid: those of a puzzle's givens, the matching
// grid's (every unit takes every value), the givens' with the counts of
// piece_counts.h, probing, or the probed grid's rules more.
enum class Rules { givens, matching, pieceCounts, probing, probedRules };

// Narrowing never takes a filling's value from a cell: from a random part of
// a filling, settling and then placing more of its values one at a time keeps
// every cell's value among its candidates until the grid is complete.
template <class Grid>
Grid startOf(const Givens& givens, Rules rules) {
  if constexpr (std::is_same_v<Grid, CandidateGrid>) {
    if (rules == Rules::pieceCounts) {
      return CandidateGrid::start(engineGivens(givens)).withPieceCounts();
    }
    if (rules == Rules::probing) {
      // Probes near the top: with every settle probing, the test would take
      // minutes.
      return CandidateGrid::start(engineGivens(givens)).withProbing(50);
    }
    if (rules == Rules::probedRules) {
      return CandidateGrid::start(engineGivens(givens)).withProbedRules();
    }
    if (rules == Rules::matching) {
      CandidateGrid::Givens cells;
      for (int cell = 0; cell < 81; ++cell) {
        cells[cell] = givens[cell + 1] == 0 ? CandidateGrid::kOpenCell
                                            : static_cast<std::int8_t>(givens[cell + 1] - 1);
      }
      return CandidateGrid::startMatching(cells);
    }
  }
  return Grid::start(engineGivens(givens));
}

template <class Grid>
void expectNarrowingKeepsTheFilling(int oddAtMost, Rules rules = Rules::givens, int count = 2000) {
  std::mt19937 random(20261223);
  count = kSanitized ? count / 10 : count;
  for (int n = 0; n < count; ++n) {
    const std::array<int, 81> filling = valuesByCell(randomFilling(random));
    const int givenCount = 8 + n % 30;
    const int oddCount = oddAtMost == 0 ? 0 : 1 + givenCount % oddAtMost;
    const PartOfFilling part = partOf(filling, givenCount, oddCount, random);
    const auto isOdd = [&part](int cell) {
      return std::find(part.oddCells.begin(), part.oddCells.end(), cell) != part.oddCells.end();
    };
    Grid grid = startOf<Grid>(part.givens, rules);
    for (int next = givenCount;; ++next) {
      ASSERT_TRUE(grid.settle()) << "puzzle " << n << " after " << next << " cells";
      for (int cell = 0; cell < 81; ++cell) {
        if (isOdd(cell) || part.givens[cell + 1] != 0) {
          continue;
        }
        const bool keeps = grid.isOpen(cell) ? (grid.candidates(cell) >> filling[cell] & 1) != 0
                                             : grid.valueOf(cell) == filling[cell];
        ASSERT_TRUE(keeps) << "puzzle " << n << " cell " << cell;
      }
      while (next < 81 && (!grid.isOpen(part.order[next]) || isOdd(part.order[next]))) {
        ++next;
      }
      if (next == 81) {
        break;
      }
      grid.place(part.order[next], filling[part.order[next]]);
    }
    ASSERT_TRUE(grid.isComplete()) << "puzzle " << n;
  }
}

TEST(BandGrid, NarrowingKeepsEveryValueOfAFilling) {
  expectNarrowingKeepsTheFilling<BandGrid>(0);
}

// The matching grid, whose every unit takes every value, with all its rules
// (a value's layouts among them).
TEST(CandidateGrid, MatchingNarrowingKeepsEveryValueOfAFilling) {
  expectNarrowingKeepsTheFilling<CandidateGrid>(0, Rules::matching);
}

// Trials of the walk that held it for thousands of steps: the band grid's
// settle leaves them open, the matching grid's sees at once that they have no
// filling. In the first, the 6 has no layout (rows 4, 6, 8 and 9 have two
// places each, and boxes 4, 5, 7 and 8 need one each); in the second a unit
// with few open cells has values that no choice of one value per cell gives.
TEST(CandidateGrid, MatchingGridSeesTrialsWithoutAFilling) {
  for (const char* line :
       {"21456387936......5........61....4.......3..6...32...........6....1..2...4..3.....",
        "12354679846587921.7....3..6.........2........5....8..9............1...7....7..1.."}) {
    const Givens givens = givensFromLine(line);
    BandGrid band = BandGrid::start(engineGivens(givens));
    EXPECT_TRUE(band.settle()) << line;
    CandidateGrid matching = startOf<CandidateGrid>(givens, Rules::matching);
    EXPECT_FALSE(matching.settle()) << line;
  }
}

// Every layout of a value, found one row at a time: the cells that some
// layout takes, and whether there is one.
void layoutsByHand(const std::array<Nine, 9>& places, std::uint32_t demanding, int row,
                   unsigned columns, unsigned boxes, std::array<Nine, 9>& taken,
                   std::array<Nine, 9>& found, bool& any) {
  if (row == 9) {
    if ((demanding >> 9 & 0x1FFu & ~columns) == 0 && (demanding >> 18 & 0x1FFu & ~boxes) == 0) {
      any = true;
      for (int r = 0; r < 9; ++r) {
        found[r] |= taken[r];
      }
    }
    return;
  }
  if ((demanding >> row & 1u) == 0) {
    layoutsByHand(places, demanding, row + 1, columns, boxes, taken, found, any);
    return;
  }
  for (int c = 0; c < 9; ++c) {
    const int box = row / 3 * 3 + c / 3;
    if ((places[row] >> c & 1u) == 0 || (columns >> c & 1u) != 0 || (boxes >> box & 1u) != 0) {
      continue;
    }
    taken[row] = Nine(1u << c);
    layoutsByHand(places, demanding, row + 1, columns | 1u << c, boxes | 1u << box, taken, found,
                  any);
    taken[row] = 0;
  }
}

// Random places of a value beside some cells that hold it already (their
// rows, columns and boxes demand it no more): the layouts found band by band
// are those found one row at a time, the value's cells in none of them go,
// and a value with none is seen to have none.
TEST(ValueLayouts, FindsTheCellsOfEveryLayoutAndOnlyThose) {
  std::mt19937 random(20270101);
  int none = 0, narrowed = 0;
  for (int n = 0; n < (kSanitized ? 2000 : 20000); ++n) {
    std::uint32_t demanding = (1u << 27) - 1;
    for (int held = static_cast<int>(random() % 8); held > 0; --held) {
      const int row = static_cast<int>(random() % 9), column = static_cast<int>(random() % 9);
      const int box = row / 3 * 3 + column / 3;
      const std::uint32_t units = 1u << row | 1u << (9 + column) | 1u << (18 + box);
      if ((demanding & units) == units) {
        demanding &= ~units;
      }
    }
    std::array<Nine, 9> places{};
    const unsigned density = 2 + static_cast<unsigned>(random() % 5);  // of 8
    for (int row = 0; row < 9; ++row) {
      for (int c = 0; c < 9; ++c) {
        const int box = row / 3 * 3 + c / 3;
        const bool open = (demanding >> row & 1u) != 0 && (demanding >> (9 + c) & 1u) != 0 &&
                          (demanding >> (18 + box) & 1u) != 0;
        if (open && random() % 8 < density) {
          places[row] |= Nine(1u << c);
        }
      }
    }
    std::array<Nine, 9> taken{}, expected{};
    bool any = false;
    layoutsByHand(places, demanding, 0, ~(demanding >> 9) & 0x1FFu, ~(demanding >> 18) & 0x1FFu,
                  taken, expected, any);
    const ValueLayouts layouts = valueLayouts(places, demanding);
    ASSERT_EQ(layouts.any, any) << "case " << n;
    none += !any;
    for (int row = 0; row < 9 && any; ++row) {
      ASSERT_EQ(layouts.cellsByRow[row], expected[row]) << "case " << n << " row " << row;
      narrowed += expected[row] != places[row];
    }
  }
  EXPECT_GT(none, 100);
  EXPECT_GT(narrowed, 100);
}

// A placement by hand: each row in turn takes one of its places whose
// column and box are free, or none where it does not demand the value; at
// the end every demanding column and box has one.
void placementsByHand(CellSet places, std::uint32_t demanding, int row, unsigned columns,
                      unsigned boxes, CellSet taken, CellSet& found, bool& any) {
  if (row == 9) {
    if ((demanding >> 9 & 0x1FFu & ~columns) == 0 && (demanding >> 18 & 0x1FFu & ~boxes) == 0) {
      any = true;
      found |= taken;
    }
    return;
  }
  if ((demanding >> row & 1u) == 0) {
    placementsByHand(places, demanding, row + 1, columns, boxes, taken, found, any);
  }
  for (int c = 0; c < 9; ++c) {
    const int cell = 9 * row + c, box = row / 3 * 3 + c / 3;
    if ((places >> cell & 1) == 0 || (columns >> c & 1u) != 0 || (boxes >> box & 1u) != 0) {
      continue;
    }
    placementsByHand(places, demanding, row + 1, columns | 1u << c, boxes | 1u << box,
                     taken | CellSet{1} << cell, found, any);
  }
}

// Random places of a value and random units that demand it: the places kept
// are those of some placement found by hand, each tried place that lies in
// none goes, and a value with none is seen to have none. A search that runs
// out of its budget keeps its place, which none of these cases needs.
TEST(ValuePlacements, KeepThePlacesOfEveryPlacementAndOnlyThose) {
  std::mt19937 random(20270103);
  int none = 0, narrowed = 0;
  for (int n = 0; n < (kSanitized ? 1000 : 10000); ++n) {
    const unsigned demandOf8 = 1 + random() % 6, density = 1 + random() % 3;  // of 8
    std::uint32_t demanding = 0;
    for (int u = 0; u < 27; ++u) {
      demanding |= std::uint32_t(random() % 8 < demandOf8) << u;
    }
    CellSet places = 0;
    for (int cell = 0; cell < 81; ++cell) {
      places |= CellSet(random() % 8 < density) << cell;
    }
    CellSet expected = 0;
    bool any = false;
    placementsByHand(places, demanding, 0, 0, 0, 0, expected, any);
    const ValuePlacements placements = valuePlacements(places, demanding, places);
    ASSERT_EQ(placements.any, any) << "case " << n;
    none += !any;
    if (any) {
      ASSERT_TRUE(placements.kept == expected) << "case " << n;
      narrowed += expected != places;
    }
  }
  EXPECT_GT(none, 100);
  EXPECT_GT(narrowed, 100);
}

// The trial drawn in value_placements.h: the 3's places in rows 4, 6 and 7,
// columns 3 and 4 and box 6 demanding it. Column 1 of row 7 goes, the
// others stay; tried only where asked, a place stays.
TEST(ValuePlacements, SeeThatColumnsAndABoxLeaveARowNoPlace) {
  const auto cell = [](int row, int column) { return CellSet{1} << (9 * (row - 1) + column - 1); };
  const CellSet places = cell(4, 3) | cell(4, 4) | cell(4, 7) | cell(6, 3) | cell(6, 4) |
                         cell(6, 8) | cell(7, 1) | cell(7, 3) | cell(7, 4);
  const std::uint32_t demanding = 1u << (9 + 2) | 1u << (9 + 3) | 1u << (18 + 5);
  const ValuePlacements all = valuePlacements(places, demanding, places);
  EXPECT_TRUE(all.any);
  EXPECT_TRUE(all.kept == (places & ~cell(7, 1)));
  EXPECT_TRUE(valuePlacements(places, demanding, places & ~cell(7, 1)).kept == places);
  EXPECT_FALSE(valuePlacements(places & ~cell(4, 7) & ~cell(6, 8), demanding, places).any);
}

// Cells given their candidates by (row, column, values), 1-based as printed;
// every other cell is open with all nine values.
struct PiecesCase {
  std::string what;
  std::vector<std::tuple<int, int, std::string>> cells;
  bool overflows;
};

TEST(PieceCounts, SeeCellsThatTakeMoreValuesThanTheirUnitsHold) {
  // The middle stack of the trial in PieceCountsSeeATrialWithoutAFilling
  // (piece_counts.h): "-" a given.
  const std::vector<std::tuple<int, int, std::string>> stack = {
      {1, 4, "3679"},     {1, 5, "3679"},    {1, 6, "3679"},    {2, 4, "-"},
      {2, 5, "12356789"}, {2, 6, "-"},       {3, 4, "-"},       {3, 5, "12356789"},
      {3, 6, "-"},        {4, 4, "-"},       {4, 5, "346789"},  {4, 6, "36789"},
      {5, 4, "-"},        {5, 5, "234689"},  {5, 6, "23689"},   {6, 4, "-"},
      {6, 5, "2346789"},  {6, 6, "236789"},  {7, 4, "-"},       {7, 5, "3467"},
      {7, 6, "367"},      {8, 4, "34679"},   {8, 5, "1345679"}, {8, 6, "135679"},
      {9, 4, "-"},        {9, 5, "1345679"}, {9, 6, "135679"}};
  auto looser = stack;
  std::get<2>(looser[11]) = "346789";  // row 4, column 6 may take a 4 too
  const std::vector<PiecesCase> cases = {
      {"an open grid", {}, false},
      {"four cells of a column with three values",
       {{1, 2, "123"}, {4, 2, "12"}, {5, 2, "23"}, {9, 2, "13"}},
       true},
      {"three cells of a column with three values",
       {{1, 2, "123"}, {4, 2, "12"}, {9, 2, "13"}},
       false},
      {"a stack's columns and boxes that cannot hold its values", stack, true},
      {"the same with one value more", looser, false},
  };
  forEachCase(cases, [](const PiecesCase& c) {
    std::array<ValueMask, kCells> values;
    values.fill(0x1FF);
    CellSet open = (CellSet{1} << 81) - 1;
    for (const auto& [row, column, digits] : c.cells) {
      const int cell = 9 * (row - 1) + column - 1;
      values[cell] = 0;
      if (digits == "-") {
        open &= ~(CellSet{1} << cell);
      }
      for (const char d : digits) {
        values[cell] |= d == '-' ? 0 : ValueMask(1u << (d - '1'));
      }
    }
    EXPECT_EQ(piecesOverflow(values, open), c.overflows) << c.what;
  });
}

// Candidates that keep a filling's values never overflow: random fillings,
// some cells placed, the others open with their value and random others.
TEST(PieceCounts, NeverSeeAnOverflowWhereAFillingFits) {
  std::mt19937 random(20270102);
  for (int n = 0; n < (kSanitized ? 300 : 3000); ++n) {
    const std::array<int, 81> filling = valuesByCell(randomFilling(random));
    std::array<ValueMask, kCells> values{};
    CellSet open = 0;
    const unsigned placedOf8 = random() % 7, extraOf8 = random() % 6;
    for (int cell = 0; cell < 81; ++cell) {
      if (random() % 8 < placedOf8) {
        continue;
      }
      open |= CellSet{1} << cell;
      values[cell] = ValueMask(1u << filling[cell]);
      for (int v = 0; v < 9; ++v) {
        if (random() % 8 < extraOf8) {
          values[cell] |= ValueMask(1u << v);
        }
      }
    }
    ASSERT_FALSE(piecesOverflow(values, open)) << "case " << n;
  }
}

// Demands that a filling meets leave its band's and stack's pieces fillable:
// random fillings, some cells placed, the others open with their value and
// random others; each unit demands the values it has not placed, or, as
// beside an odd given, none.
TEST(PieceCounts, FillEveryBandWhereAFillingFits) {
  std::mt19937 random(20270104);
  for (int n = 0; n < (kSanitized ? 300 : 3000); ++n) {
    const std::array<int, 81> filling = valuesByCell(randomFilling(random));
    std::array<ValueMask, kCells> values{};
    std::array<std::uint32_t, kValues> demanding{};
    CellSet open = 0;
    const unsigned placedOf8 = random() % 7, extraOf8 = random() % 6, freeOf8 = random() % 5;
    std::uint32_t freeUnits = 0;
    for (int u = 0; u < 27; ++u) {
      freeUnits |= std::uint32_t(random() % 8 < freeOf8) << u;
    }
    for (int cell = 0; cell < 81; ++cell) {
      if (random() % 8 < placedOf8) {
        continue;
      }
      open |= CellSet{1} << cell;
      values[cell] = ValueMask(1u << filling[cell]);
      demanding[filling[cell]] |= unitsOf(cell) & ~freeUnits;
      for (int v = 0; v < 9; ++v) {
        if (random() % 8 < extraOf8) {
          values[cell] |= ValueMask(1u << v);
        }
      }
    }
    ASSERT_FALSE(piecesUnfillable(values, open, demanding)) << "case " << n;
  }
}

// The bottom band of a climbed trial, drawn smaller: rows 7 and 8 and boxes
// 7 and 8 demand 1, 6 and 7. Row 7's six open cells in boxes 7 and 8 take 1,
// 2, 5, 6, 7, 8 only, so its three in box 9 take 3, 4 and 9, and row 8's
// three there, which may take 1, 3, 4, 6, 7, 9, take 1, 6 and 7. Boxes 7 and
// 8 then take each of 1, 6, 7 once from row 7 and once from row 9, whose one
// open cell there cannot take three values. With three open cells in row 9
// (two in box 7, one in box 8) the band fills.
TEST(PieceCounts, SeeAPieceThatTwoValuesNeed) {
  std::array<ValueMask, kCells> values{};
  CellSet open = 0;
  const auto set = [&](int row, int column, std::initializer_list<int> digits) {
    const int cell = 9 * (row - 1) + column - 1;
    open |= CellSet{1} << cell;
    values[cell] = 0;
    for (const int d : digits) {
      values[cell] |= ValueMask(1u << (d - 1));
    }
  };
  for (int column = 1; column <= 6; ++column) {
    set(7, column, {1, 2, 5, 6, 7, 8});
    set(8, column, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  }
  for (int column = 7; column <= 9; ++column) {
    set(7, column, {2, 3, 4, 9});
    set(8, column, {1, 3, 4, 6, 7, 9});
  }
  set(9, 3, {1, 6, 7});
  std::array<std::uint32_t, kValues> demanding{};
  for (const int v : {1, 6, 7}) {
    demanding[v - 1] = 1u << 6 | 1u << 7 | 1u << (18 + 6) | 1u << (18 + 7);
  }
  EXPECT_TRUE(piecesUnfillable(values, open, demanding));
  set(9, 2, {1, 6, 7});
  set(9, 5, {1, 6, 7});
  EXPECT_FALSE(piecesUnfillable(values, open, demanding));
}

// Up to four odd givens, and up to twenty, which leave most units demanding
// nothing to begin with: demands are then mostly derived.
TEST(CandidateGrid, NarrowingKeepsEveryValueOfAFillingBesideOddGivens) {
  expectNarrowingKeepsTheFilling<CandidateGrid>(4);
  expectNarrowingKeepsTheFilling<CandidateGrid>(20);
}

// The counts over the lines and boxes of a band or stack hold in every
// filling, beside odd givens as elsewhere.
TEST(CandidateGrid, PieceCountsKeepEveryValueOfAFilling) {
  expectNarrowingKeepsTheFilling<CandidateGrid>(4, Rules::pieceCounts);
  expectNarrowingKeepsTheFilling<CandidateGrid>(20, Rules::pieceCounts);
}

// The probed grid's rules more (units' choices, value placements, band
// fills) hold in every filling too.
TEST(CandidateGrid, ProbedRulesKeepEveryValueOfAFilling) {
  expectNarrowingKeepsTheFilling<CandidateGrid>(4, Rules::probedRules);
  expectNarrowingKeepsTheFilling<CandidateGrid>(20, Rules::probedRules);
}

// Probing takes only values that no filling has, beside odd givens too.
TEST(CandidateGrid, ProbingKeepsEveryValueOfAFilling) {
  expectNarrowingKeepsTheFilling<CandidateGrid>(4, Rules::probing, 300);
  expectNarrowingKeepsTheFilling<CandidateGrid>(20, Rules::probing, 300);
}

// The odd-value grid names the units where its settle sees a dead end, and
// counts one in each for the count's splits; the matching grid, whose count
// shares BandGrid's tally, counts none. A given 2.5 in the last cell makes
// each puzzle one with an odd given.
TEST(CandidateGrid, NamesTheUnitsWhereItFindsNoFilling) {
  const std::vector<DeadEndCase> cases = {
      // Column 1 holds 1 to 8 in rows 2 to 9 and row 1 holds the 9: the top
      // left cell has no candidate, in its row, column and box.
      {"a cell without a candidate",
       {{10, 1}, {19, 2}, {28, 3}, {37, 4}, {46, 5}, {55, 6}, {64, 7}, {73, 8}, {9, 9}, {81, 2.5f}},
       1u << 0 | 1u << 9 | 1u << 18},
      // Row 1 has no givens and so takes every value, but 9s in rows 2 and 3
      // and in columns 7 to 9 leave it no place for the 9.
      {"a row without a place for a value it takes",
       {{10, 9}, {22, 9}, {34, 9}, {44, 9}, {54, 9}, {81, 2.5f}},
       1u << 0},
  };
  forEachCase(cases, [&](const DeadEndCase& c) {
    CandidateGrid grid = CandidateGrid::start(engineGivens(givensAt(c.givens)));
    ASSERT_FALSE(grid.settle()) << c.what;
    UnitFailures failures;
    grid.noteDeadEnd(failures);
    EXPECT_TRUE(failures.any()) << c.what;
    for (int cell = 0; cell < 81; ++cell) {
      EXPECT_EQ(failures.ofCell(cell), std::uint64_t(std::popcount(unitsOf(cell) & c.units)))
          << c.what << ", cell " << cell;
    }
  });
  CandidateGrid::Givens clash;
  clash.fill(CandidateGrid::kOpenCell);
  clash[0] = clash[1] = 0;  // two 1s in row 1
  CandidateGrid matching = CandidateGrid::startMatching(clash);
  ASSERT_FALSE(matching.settle());
  UnitFailures failures;
  matching.noteDeadEnd(failures);
  EXPECT_FALSE(failures.any());
}

// Once the count has come to dead ends, it splits where its branches keep
// ending: of the splits, the fewest branches per dead end in their units.
TEST(CandidateGrid, SplitsWhereBranchesCameToDeadEnds) {
  // Row 1 holds 1 to 7: its last two cells (8 and 9) have two candidates
  // each, the only such cells; a given 2.5 in the centre.
  CandidateGrid grid = CandidateGrid::start(
      engineGivens(givensAt({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {41, 2.5f}})));
  ASSERT_TRUE(grid.settle());
  UnitFailures failures;
  const Split first = grid.chooseSplit(failures, false);
  EXPECT_EQ(first.kind, Split::Kind::cell);
  EXPECT_EQ(first.cell, 7);
  EXPECT_EQ(first.values, 0x180);
  failures.add(1u << 17);  // a dead end in column 9
  EXPECT_EQ(grid.chooseSplit(failures, false).cell, 8);
  failures.add(1u << 16);  // and as many in column 8
  EXPECT_EQ(grid.chooseSplit(failures, false).cell, 7);
  // Ten in the bottom right box: there the 7's six places (its first column
  // has a 7) weigh 6 / (1 + 10) each, less than the pairs' 2 / (1 + 1).
  for (int n = 0; n < 10; ++n) {
    failures.add(1u << 26);
  }
  const Split heavy = grid.chooseSplit(failures, false);
  EXPECT_EQ(heavy.kind, Split::Kind::places);
  EXPECT_EQ(heavy.value, 6);
  CellSet places = 0;
  for (const int cell : {61, 62, 70, 71, 79, 80}) {
    places |= CellSet{1} << cell;
  }
  EXPECT_EQ(heavy.places, places);
}

// Whatever the tally of dead ends, each split that the odd-value grid
// chooses keeps each filling in exactly one branch: from random parts of a
// filling with odd givens beside them, and random tallies, the branch that
// holds the filling is followed down to the filling.
TEST(CandidateGrid, SplitsKeepEachFillingInOneBranchWhateverTheTally) {
  std::mt19937 random(20270102);
  const int count = kSanitized ? 100 : 1000;
  int weighed = 0;
  for (int n = 0; n < count; ++n) {
    const std::array<int, 81> filling = valuesByCell(randomFilling(random));
    const int givenCount = 8 + n % 30;
    const int oddCount = 1 + givenCount % (n % 2 == 0 ? 4 : 20);
    const PartOfFilling part = partOf(filling, givenCount, oddCount, random);
    UnitFailures failures;
    for (int k = 0; k < n % 7; ++k) {
      failures.add(std::uint32_t(random()) & ((1u << 27) - 1));
    }
    CandidateGrid grid = CandidateGrid::start(engineGivens(part.givens));
    for (;;) {
      ASSERT_TRUE(grid.settle()) << "puzzle " << n;
      if (grid.isComplete()) {
        break;
      }
      weighed += failures.any() ? 1 : 0;
      const Split split = grid.chooseSplit(failures, false);
      if (split.kind == Split::Kind::cell) {
        ASSERT_TRUE(grid.isOpen(split.cell)) << "puzzle " << n;
        ASSERT_NE(split.values >> filling[split.cell] & 1, 0) << "puzzle " << n;
        grid.place(split.cell, filling[split.cell]);
        continue;
      }
      ASSERT_TRUE(split.kind == Split::Kind::places || split.kind == Split::Kind::placesOrNone)
          << "puzzle " << n;
      int holding = 0, cell = -1;
      for (CellSet left = split.places; left != 0; left = withoutLowest(left)) {
        if (filling[firstCell(left)] == split.value) {
          ++holding;
          cell = firstCell(left);
        }
      }
      ASSERT_LE(holding, 1) << "puzzle " << n;
      if (holding == 1) {
        grid.place(cell, split.value);
      } else {
        // The filling takes the value nowhere in the unit: only a split
        // that has that branch keeps it.
        ASSERT_EQ(split.kind, Split::Kind::placesOrNone) << "puzzle " << n;
        grid.exclude(split.places, split.value);
      }
      if (n % 3 == 0) {
        failures.add(std::uint32_t(random()) & ((1u << 27) - 1));
      }
    }
    for (int cell = 0; cell < 81; ++cell) {
      if (part.givens[cell + 1] == 0) {
        ASSERT_EQ(grid.valueOf(cell), filling[cell]) << "puzzle " << n << " cell " << cell;
      }
    }
  }
  EXPECT_GT(weighed, count);
}

// The trial that held the check of the slowest climbed odd puzzle (sweep
// seed 1, index 5790615, climb seed 1010) for 130,000 steps: r1c2 = 3. The
// other rules, the piece counts among them, leave it open; probing its
// values sees that it has no filling.
TEST(CandidateGrid, ProbingSeesATrialThatTheCountsLeaveOpen) {
  Givens givens = climbedPuzzles(SweepKind::odd).at(8);
  ASSERT_EQ(givens[2], 0);
  givens[2] = 3;
  const CandidateGrid start = CandidateGrid::start(engineGivens(givens));
  EXPECT_TRUE(start.withPieceCounts().settle());
  EXPECT_FALSE(start.withProbing(0).settle());
}

// The trial that held the walk of the slowest climbed odd puzzle for 600,000
// steps: its first cells given 1 and 2. Its other rules leave it open; the
// counts of its middle stack see that it has no filling (piece_counts.h
// draws it).
TEST(CandidateGrid, PieceCountsSeeATrialWithoutAFilling) {
  Givens givens = climbedPuzzles(SweepKind::odd).at(1);
  givens[1] = 1;
  givens[3] = 2;
  EXPECT_TRUE(CandidateGrid::start(engineGivens(givens)).settle());
  EXPECT_FALSE(CandidateGrid::start(engineGivens(givens)).withPieceCounts().settle());
}

// Units whose odd givens leave them demanding nothing to begin with come to
// demand what every filling gives them; each case shows it in one cell after
// settling.
struct DerivedDemandCase {
  std::string what;
  Givens givens;
  int cell;              // 0 to 80
  int placed;            // its value (0 to 8), or -1: open
  ValueMask candidates;  // when open
};

TEST(CandidateGrid, DerivesWhatUnitsMustTake) {
  const std::vector<DerivedDemandCase> cases = {
      // Row 1 has odd givens in columns 1, 7, 8 and 9, and boxes 1 and 2 hold
      // 6 to 9 in rows 2 and 3: its five open cells can take 1 to 5 only, so
      // they take all five, and the 1 has one place left (column 3 and box 2
      // hold one).
      {"open cells that can take as many values as they are",
       givensAt({{1, 1e6f},
                 {7, 10},
                 {8, 2.5f},
                 {9, -3},
                 {10, 6},
                 {11, 7},
                 {13, 8},
                 {14, 9},
                 {15, 1},
                 {18, 10},
                 {19, 8},
                 {20, 9},
                 {22, 6},
                 {23, 7},
                 {57, 1}}),
       1, 0, 0},
      // Position 2 of this puzzle cannot take a 2 (test_puzzles.h tells
      // why); a search that does not see it runs for minutes.
      {"values passed from rows to boxes to columns", oddUnitsPuzzle(), 1, -1,
       0xBC},  // 3, 4, 5, 6 and 8
  };
  forEachCase(cases, [&](const DerivedDemandCase& c) {
    CandidateGrid grid = CandidateGrid::start(engineGivens(c.givens));
    ASSERT_TRUE(grid.settle()) << c.what;
    if (c.placed >= 0) {
      ASSERT_FALSE(grid.isOpen(c.cell)) << c.what;
      EXPECT_EQ(grid.valueOf(c.cell), c.placed) << c.what;
    } else {
      ASSERT_TRUE(grid.isOpen(c.cell)) << c.what;
      EXPECT_EQ(grid.candidates(c.cell), c.candidates) << c.what;
    }
  });
}

}  // namespace
}  // namespace sudoku::test
