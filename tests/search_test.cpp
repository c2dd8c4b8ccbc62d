// The search against the step-by-step reference, and the end states of the
// search on the cases that pin them.
#include <gtest/gtest.h>

#include <cmath>

#include "reference_search.h"
#include "solver/search.h"
#include "test_puzzles.h"

namespace sudoku::testing {
namespace {

constexpr std::uint64_t kNoBudget = ~std::uint64_t{0};

// The whole end state of a search, lists and matrices alike.
void expectSameEndState(const PuzzleState& expected, const PuzzleState& actual,
                        const std::string& what) {
  ASSERT_EQ(expected.heading, actual.heading) << what;
  ASSERT_EQ(expected.resultColour, actual.resultColour) << what;
  for (int p = 1; p <= 81; ++p) {
    const int r = rowOf(p), c = columnOf(p);
    ASSERT_EQ(expected.values[p], actual.values[p]) << what << " position " << p;
    ASSERT_EQ(expected.marks[p], actual.marks[p]) << what << " position " << p;
    ASSERT_EQ(expected.gridValues[r][c], actual.gridValues[r][c]) << what << " position " << p;
    ASSERT_EQ(expected.gridMarks[r][c], actual.gridMarks[r][c]) << what << " position " << p;
  }
}

PuzzleState solved(const Givens& givens) {
  PuzzleState state = preparedState(Profile::first, givens);
  solvePuzzle(state, StatementCheck{});
  return state;
}

// Compares the search with the reference when the reference finishes within
// the budget; returns whether it did.
bool compareWithReference(const Givens& givens, std::uint64_t budget, const std::string& what) {
  PuzzleState reference = preparedState(Profile::first, givens);
  if (!referenceSolve(reference, budget)) {
    return false;
  }
  expectSameEndState(reference, solved(givens), what);
  return true;
}

Givens fromRows(const std::array<const char*, 9>& rows) {
  std::string line;
  for (const char* row : rows) {
    line += row;
  }
  return givensFromLine(line);
}

const std::array<const char*, 9> kFirstFilling{
    "123456789", "456789123", "789123456", "214365897", "365897214",
    "897214365", "531642978", "642978531", "978531642"};

TEST(Search, EmptyPuzzleGivesTheFirstFilling) {
  const PuzzleState state = solved(Givens{});
  EXPECT_EQ(state.heading, "SUDOKU oplossing :");
  EXPECT_EQ(state.resultColour, 12);
  const Givens expected = fromRows(kFirstFilling);
  for (int p = 1; p <= 81; ++p) {
    EXPECT_EQ(state.values[p], expected[p]) << p;
    EXPECT_EQ(state.marks[p], kPlacedMark) << p;
    EXPECT_EQ(state.gridMarks[rowOf(p)][columnOf(p)], kPlacedMark) << p;
  }
}

TEST(Search, AllGivenSucceedsAtOnceWhateverTheValues) {
  Givens givens{};
  for (int p = 1; p <= 81; ++p) {
    givens[p] = (p % 3 == 0) ? 10.0f : (p % 3 == 1) ? 2.5f : 1.0f;  // equal givens too
  }
  const PuzzleState state = solved(givens);
  EXPECT_EQ(state.heading, "SUDOKU oplossing :");
  for (int p = 1; p <= 81; ++p) {
    EXPECT_EQ(state.values[p], givens[p]);
    EXPECT_EQ(state.marks[p], kGivenMark);
  }
}

TEST(Search, RestoresTheMissingCellAndKeepsEqualGivens) {
  Givens givens = fromRows(kFirstFilling);
  givens[1] = 0;
  givens[81] = givens[80];
  const PuzzleState state = solved(givens);
  EXPECT_EQ(state.heading, "SUDOKU oplossing :");
  EXPECT_EQ(state.values[1], 1.0f);
  EXPECT_EQ(state.marks[1], kPlacedMark);
  EXPECT_EQ(state.values[81], state.values[80]);
}

TEST(Search, NoCandidateForPositionOneFailsWithTheGridEmptied) {
  Givens givens{};
  for (int p = 2; p <= 9; ++p) {
    givens[p] = float(p - 1);
  }
  givens[10] = 9;
  const PuzzleState state = solved(givens);
  EXPECT_EQ(state.heading, "SUDOKU oplossing : GEEN");
  EXPECT_EQ(state.resultColour, 0);
  for (int p = 1; p <= 81; ++p) {
    const bool given = givens[p] != 0;
    EXPECT_EQ(state.values[p], given ? givens[p] : 0.0f) << p;
    EXPECT_EQ(state.marks[p], given ? kGivenMark : kEmptyMark) << p;
    EXPECT_EQ(state.gridValues[rowOf(p)][columnOf(p)], state.values[p]) << p;
    EXPECT_EQ(state.gridMarks[rowOf(p)][columnOf(p)], state.marks[p]) << p;
  }
}

// Givens that are not whole numbers 1 to 9 exclude nothing; a negative zero
// is an empty cell. Each case is checked against the reference too.
TEST(Search, OddGivensExcludeNothing) {
  struct Case {
    const char* what;
    float value;
  };
  for (const Case& odd : {Case{"2.5", 2.5f}, Case{"10", 10.0f}, Case{"-3", -3.0f},
                          Case{"-0.4", -0.4f}, Case{"1.0000001", std::nextafter(1.0f, 2.0f)}}) {
    Givens givens{};
    givens[2] = odd.value;
    const PuzzleState state = solved(givens);
    EXPECT_EQ(state.values[1], 1.0f) << odd.what;  // nothing excluded from row 1
    EXPECT_EQ(state.values[2], odd.value) << odd.what;
    EXPECT_TRUE(compareWithReference(givens, kNoBudget, odd.what));
  }
  Givens negativeZero{};
  negativeZero[5] = -0.0f;
  const PuzzleState state = solved(negativeZero);
  EXPECT_EQ(state.marks[5], kPlacedMark);
  EXPECT_EQ(state.values[5], 5.0f);
}

TEST(Search, GivenPositionsAtBothEnds) {
  // Position 81 given: success is declared when the advance reaches it.
  Givens last{};
  last[81] = 2;
  EXPECT_TRUE(compareWithReference(last, kNoBudget, "position 81 given"));
  EXPECT_EQ(solved(last).heading, "SUDOKU oplossing :");
  // Position 1 given and no solution: the retreat walks back onto it.
  Givens first{};
  first[1] = 5;
  for (int p = 3; p <= 9; ++p) {
    first[p] = float(p - 2);  // 1..7 in row 1
  }
  first[11] = 8;  // box 1 holds 8: position 2 can only be 9,
  first[20] = 9;  // but column 2 holds 9 as well
  EXPECT_TRUE(compareWithReference(first, kNoBudget, "position 1 given"));
  EXPECT_EQ(solved(first).heading, "SUDOKU oplossing : GEEN");
}

TEST(Search, MatchesTheReferenceOnRandomAndOddPuzzles) {
  const int count = kSanitized ? 300 : 2000;
  int compared = 0;
  int n = 0;
  for (const Givens& givens : randomPuzzles(20261223, count, 8)) {
    compared += compareWithReference(givens, 100000, "random #" + std::to_string(n++));
  }
  n = 0;
  for (const Givens& givens : oddPuzzles(7, count)) {
    compared += compareWithReference(givens, 100000, "odd #" + std::to_string(n++));
  }
  EXPECT_GT(compared, count);  // most of the 2 x count finish within the budget
}

TEST(Search, MatchesTheReferenceOnThePuzzleSets) {
  const auto dir = puzzleDirectory();
  if (!dir) {
    GTEST_SKIP() << "puzzle folder ../shared/puzzles is absent";
  }
  const std::uint64_t budget = 4000;
  const std::size_t stride = kSanitized ? 10 : 1;
  for (const PuzzleSet& set : loadAllPuzzleSets(*dir)) {
    std::size_t compared = 0;
    for (std::size_t i = 0; i < set.puzzles.size(); i += stride) {
      compared += compareWithReference(set.puzzles[i], budget, set.name + " #" + std::to_string(i));
      if (::testing::Test::HasFatalFailure()) {
        return;
      }
    }
    RecordProperty(set.name, static_cast<int>(compared));
  }
}

}  // namespace
}  // namespace sudoku::testing
