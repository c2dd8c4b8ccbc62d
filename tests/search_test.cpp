// The search against the step-by-step reference, and the end states of the
// search on the cases that pin them.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "tests/climbed_puzzles.h"
#include "tests/independent_search.h"
#include "tests/reference_search.h"
#include "tests/search_corpus.h"
#include "tests/solve_on_copy.h"
#include "tests/test_puzzles.h"

namespace sudoku::test {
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

// Solves `state` and says how many times the search polled its statement
// check: a measure of its steps that no machine's speed changes.
int checksWhileSolving(PuzzleState& state) {
  int checks = 0;
  volatile std::sig_atomic_t always = 1;
  StatementCheck check;
  check.install(always, [&checks] { ++checks; });
  solvePuzzle(state, check);
  return checks;
}

PuzzleState solved(const Givens& givens) {
  PuzzleState state = preparedState(Profile::first, givens);
  solvePuzzle(state, StatementCheck{});
  return state;
}

PuzzleState solved(const Givens& givens, SearchCopy copy) {
  PuzzleState state = preparedState(Profile::first, givens);
  solvePuzzle(state, StatementCheck{}, copy);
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

// Compares the search with the first filling (or none) by the count that
// narrows by Hall's condition, when that finishes; returns whether it did.
bool compareWithHallCount(const Givens& givens, const std::string& what) {
  const PlainFirst first = firstFillingByHall(givens, 20000);
  if (!first.finished) {
    return false;
  }
  const PuzzleState state = solved(givens);
  if (!first.found) {
    EXPECT_EQ(state.heading, kUnsolvedHeading) << what;
    return true;
  }
  EXPECT_EQ(state.heading, kSolvedHeading) << what;
  for (int p = 1; p <= 81; ++p) {
    EXPECT_EQ(state.values[p], first.filling[p]) << what << " position " << p;
  }
  return true;
}

Givens fromRows(const std::array<const char*, 9>& rows) {
  std::string line;
  for (const char* row : rows) {
    line += row;
  }
  return givensFromLine(line);
}

const std::array<const char*, 9> kFirstFilling{"123456789", "456789123", "789123456",
                                               "214365897", "365897214", "897214365",
                                               "531642978", "642978531", "978531642"};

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

// An odd given (1e6) leaves the box of rows 7 to 9, columns 1 to 3 demanding
// nothing, but the boxes beside it still demand their values: 3 must go to
// row 9 within columns 4 to 6, and 8 to column 2 within rows 4 to 6. Neither
// is then left for the box, which also holds a 7: its seven open cells have
// six values, so there is no filling. The plain search takes minutes to find
// that out; the search sees it before branching.
TEST(Search, SeesAtOnceThatLockedValuesLeaveNoFilling) {
  PuzzleState state = preparedState(Profile::first, givensAt({{2, 1},
                                                              {6, 2},
                                                              {10, 8},
                                                              {12, 8},
                                                              {16, 3},
                                                              {19, 9},
                                                              {23, 7},
                                                              {25, 7},
                                                              {55, 7},
                                                              {61, 3},
                                                              {65, 1e6f},
                                                              {67, 8},
                                                              {72, 3},
                                                              {79, 0.5f}}));
  const int checks = checksWhileSolving(state);
  EXPECT_EQ(state.heading, "SUDOKU oplossing : GEEN");
  EXPECT_LT(checks, 100);  // hardly a branch
}

// The odd sweep's puzzles (bench/sparse_sweep --kind odd): givens at random,
// odd values among them and now and then a value given twice in a unit.
std::vector<Givens> oddSweepPuzzles(std::uint64_t seed, int count) {
  std::vector<Givens> puzzles;
  for (int i = 0; i < count; ++i) {
    puzzles.push_back(oddSweepPuzzle(seed, static_cast<std::uint64_t>(i)));
  }
  return puzzles;
}

TEST(Search, MatchesTheReferenceOnRandomAndOddPuzzles) {
  const int count = kSanitized ? 300 : 2000;
  int compared = 0;
  int n = 0;
  for (const Givens& givens : randomPuzzles(20261223, count, 8)) {
    compared += compareWithReference(givens, 100000, "random #" + std::to_string(n++));
  }
  int failed = 0, byHall = 0;
  for (const auto& [kind, puzzles] : {std::pair{"odd", oddPuzzles(7, count)},
                                      std::pair{"odd sweep", oddSweepPuzzles(7, count)}}) {
    n = 0;
    for (const Givens& givens : puzzles) {
      const std::string what = std::string(kind) + " #" + std::to_string(n++);
      if (compareWithReference(givens, 100000, what)) {
        ++compared;
        continue;
      }
      // Where the reference gives up, every so often the count by Hall's
      // condition says what the first filling is.
      if (failed++ % (kSanitized ? 100 : 20) == 0) {
        byHall += compareWithHallCount(givens, what);
        if (::testing::Test::HasFatalFailure()) {
          return;
        }
      }
    }
  }
  EXPECT_GT(compared, count * 3 / 2);  // most of the 3 x count finish within the budget
  EXPECT_GE(byHall, failed / (kSanitized ? 100 : 20));
}

// Where the processor has the bit-count instruction the other tests run the
// copy of the search compiled with it; the copy for every processor must
// reach the same end states, on both grids.
TEST(Search, TheCopyForEveryProcessorReachesTheSameEndStates) {
  const int count = kSanitized ? 100 : 500;
  std::vector<Givens> puzzles = randomPuzzles(20261224, count, 8);
  for (const Givens& givens : oddPuzzles(8, count)) {
    puzzles.push_back(givens);
  }
  for (const Givens& givens : oddSweepPuzzles(8, count)) {
    puzzles.push_back(givens);
  }
  if (const auto dir = puzzleDirectory()) {
    for (const PuzzleSet& set : loadAllPuzzleSets(*dir)) {
      for (std::size_t i = 0; i < set.puzzles.size(); i += set.puzzles.size() / 20 + 1) {
        puzzles.push_back(set.puzzles[i]);
      }
    }
  }
  const SearchCopy chosen =
      hasBitCountInstruction() ? SearchCopy::withBitCount : SearchCopy::baseline;
  for (std::size_t i = 0; i < puzzles.size(); ++i) {
    expectSameEndState(solved(puzzles[i], chosen), solved(puzzles[i], SearchCopy::baseline),
                       "puzzle #" + std::to_string(i));
  }
}

TEST(Search, MatchesTheReferenceOnThePuzzleSets) {
  const std::uint64_t budget = 4000;
  const std::size_t stride = kSanitized ? 10 : 1;
  for (const PuzzleSet& set : searchSets()) {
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

// Whether the end state holds a filling of `givens`: givens unchanged, every
// other cell a whole 1 to 9 with mark 2, differing from every other cell of
// its row, column and box, in lists and matrices alike.
::testing::AssertionResult holdsAFilling(const Givens& givens, const PuzzleState& state) {
  if (state.heading != "SUDOKU oplossing :") {
    return ::testing::AssertionFailure() << "heading " << state.heading;
  }
  for (int p = 1; p <= 81; ++p) {
    const int r = rowOf(p), c = columnOf(p);
    const float v = state.values[p];
    if (state.gridValues[r][c] != v || state.gridMarks[r][c] != state.marks[p]) {
      return ::testing::AssertionFailure() << "lists and matrices differ at " << p;
    }
    if (givens[p] != 0) {
      if (v != givens[p] || state.marks[p] != kGivenMark) {
        return ::testing::AssertionFailure() << "given changed at " << p;
      }
      continue;
    }
    if (state.marks[p] != kPlacedMark || v < 1 || v > 9 || v != std::floor(v)) {
      return ::testing::AssertionFailure() << "no value placed at " << p;
    }
    for (int q = 1; q <= 81; ++q) {
      const bool peer =
          q != p && (rowOf(q) == r || columnOf(q) == c ||
                     (boxStart(rowOf(q)) == boxStart(r) && boxStart(columnOf(q)) == boxStart(c)));
      if (peer && state.values[q] == v) {
        return ::testing::AssertionFailure() << "positions " << p << " and " << q << " hold " << v;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Every puzzle of the sets: the unsolvable ones have no filling, every other
// one gets a filling, which for the sets with one filling per puzzle is the
// first.
TEST(Search, GivesEveryPuzzleOfTheSetsAFillingOrNone) {
  const std::size_t stride = kSanitized ? 20 : 1;
  for (const PuzzleSet& set : searchSets()) {
    for (std::size_t i = 0; i < set.puzzles.size(); i += stride) {
      const PuzzleState state = solved(set.puzzles[i]);
      if (set.name.ends_with("unsolvable")) {
        ASSERT_EQ(state.heading, "SUDOKU oplossing : GEEN") << set.name << " #" << i;
      } else {
        ASSERT_TRUE(holdsAFilling(set.puzzles[i], state)) << set.name << " #" << i;
      }
    }
  }
}

// Beyond the reference's budget: a count with a plain search of its own says
// whether there are none, one or several fillings; with one, it is the
// filling; with several, a plain reading-order search gives the first where it
// finishes.
TEST(Search, MatchesPlainSearchesOnThePuzzleSets) {
  const std::size_t stride = kSanitized ? 400 : 40;
  for (const PuzzleSet& set : searchSets()) {
    int compared = 0, tried = 0;
    for (std::size_t i = 0; i < set.puzzles.size(); i += stride, ++tried) {
      const Givens& givens = set.puzzles[i];
      const std::string what = set.name + " #" + std::to_string(i);
      const PlainCount count = countFillingsPlainly(givens, 2, 20000);
      if (!count.finished) {
        continue;
      }
      const PuzzleState state = solved(givens);
      if (count.fillings == 0) {
        ASSERT_EQ(state.heading, "SUDOKU oplossing : GEEN") << what;
        ++compared;
        continue;
      }
      Filling expected = count.first;
      if (count.fillings > 1) {
        const PlainFirst first = firstFillingPlainly(givens, 2000000);
        if (!first.finished) {
          continue;
        }
        expected = first.filling;
      }
      ASSERT_TRUE(holdsAFilling(givens, state)) << what;
      for (int p = 1; p <= 81; ++p) {
        ASSERT_EQ(state.values[p], expected[p]) << what << " position " << p;
      }
      ++compared;
    }
    // Most puzzles of a public set are within the plain methods' reach; the
    // corpus holds those that the tests' generators find hardest, and its
    // own answers are checked line by line (SearchCorpus).
    if (!set.name.starts_with("search_corpus")) {
      EXPECT_GT(compared, tried / 2) << set.name;
    }
    RecordProperty(set.name, compared);
  }
}

// Sparse puzzles of distinct givens are where the search walks and where
// its checks and counts turn to the matching grid: every end state holds a
// filling or none, and on a share of the seeded puzzles and on puzzles that
// sweeps of such puzzles found slow (each took the search milliseconds to
// seconds before; the 13-given one has no filling) it is the first filling,
// or none, that the count by Hall's condition finds.
TEST(Search, MatchesTheCountByHallOnSparsePuzzles) {
  const std::vector<Givens> seeded = distinctSparsePuzzles(20261225, kSanitized ? 200 : 3000);
  std::vector<Givens> compared;
  for (std::size_t i = 0; i < seeded.size(); ++i) {
    const PuzzleState state = solved(seeded[i]);
    if (state.heading == kSolvedHeading) {
      ASSERT_TRUE(holdsAFilling(seeded[i], state)) << "sparse #" << i;
    }
    if (i % 100 == 0) {
      compared.push_back(seeded[i]);
    }
  }
  for (const char* line :
       {"000900704500000000400000000000000000000000000000000000030000000060000000000005410",
        "000000000040006000000005040000000008000057000090060500000000000000000400050000760",
        "000000000008000300000016400000000000000008009000000000800040010004300000000100000",
        "000000000000060000004000000000000010000000000000010089000004000000900000000700000",
        "000000000000050000050070300000430000000000000000700000000000000000000008000005000",
        "000000000000000000000000000000040000000800000001070000000000000004003000000000100",
        "000000000000000000000000000000000003000000000000000089000000000098030000001000000",
        // A climb's: a check of the walk held it for 180,000 steps until a
        // value's layouts showed that it has no filling.
        "000000070000000005000000000100004000000030060003200000000000600001002000400300000",
        "000000640000500000006000800030000000005000000609000000800000000000090065400000000"}) {
    compared.push_back(givensFromLine(line));
  }
  int finished = 0, none = 0;
  for (std::size_t i = 0; i < compared.size(); ++i) {
    if (compareWithHallCount(compared[i], "compared #" + std::to_string(i))) {
      ++finished;
      none += solved(compared[i]).heading == kUnsolvedHeading;
    }
    if (::testing::Test::HasFailure()) {
      return;
    }
  }
  EXPECT_GT(finished, static_cast<int>(compared.size()) * 9 / 10);
  EXPECT_GT(none, 0);  // GEEN is compared too
}

// The climbed puzzles of the odd sweep are where the walk's checks probe
// their trials and the walk goes on from the probed grid of the check that
// found a filling: on those that the count by Hall's condition finishes (four
// of them walk on carried grids), the first filling is the same.
TEST(Search, MatchesTheCountByHallOnClimbedOddPuzzles) {
  const std::vector<Givens> puzzles = climbedPuzzles(SweepKind::odd);
  const std::vector<std::size_t> finishing =
      kSanitized ? std::vector<std::size_t>{5, 14} : std::vector<std::size_t>{3, 5, 6, 11, 13, 14};
  for (const std::size_t i : finishing) {
    EXPECT_TRUE(compareWithHallCount(puzzles.at(i), "climbed odd #" + std::to_string(i)))
        << "climbed odd #" << i << " no longer finishes by Hall's condition";
  }
}

// A climb of the odd sweep reached this puzzle: its walk checked a trial
// without a filling (r1 = 2 5 1 4) by splitting cells for 670,000 steps,
// over 4 million loop points in all. Row 2 gives 5 twice and row 3, row 4,
// row 6 and columns 4 to 7 hold odd givens or a repeated one; splitting such a
// unit's value into its places and "nowhere" sees the trial end in a few
// hundred steps.
TEST(Search, SplitsAUnitThatNeedNotTakeAValueOnWhereItTakesIt) {
  const Givens givens = givensAt({{6, 3},
                                  {10, 8},
                                  {13, 5},
                                  {14, 6},
                                  {15, 2},
                                  {16, 7},
                                  {17, 5},
                                  {23, 100},
                                  {24, -58},
                                  {31, 100},
                                  {39, 2},
                                  {40, 5},
                                  {49, 8},
                                  {52, 0.5f},
                                  {56, 3},
                                  {57, 5},
                                  {65, 2},
                                  {67, 9},
                                  {73, 1}});
  PuzzleState state = preparedState(Profile::first, givens);
  EXPECT_LT(checksWhileSolving(state), 40000);
  EXPECT_TRUE(holdsAFilling(givens, state));
  // The trial itself, its row 1 as givens: none, in a few hundred steps.
  Givens trial = givens;
  for (const auto& [position, value] : {std::pair{1, 2}, {2, 5}, {3, 1}, {4, 4}}) {
    trial[position] = static_cast<float>(value);
  }
  PuzzleState none = preparedState(Profile::first, trial);
  EXPECT_LT(checksWhileSolving(none), 4000);
  EXPECT_EQ(none.heading, kUnsolvedHeading);
}

// The search derives what units with odd givens must take as it goes: the
// puzzle of test_puzzles.h, and its prefix that held the search in reading
// order for minutes, end within a few dozen steps, with the first
// filling (or none) that the count by Hall's condition finds.
TEST(Search, DerivesWhatUnitsWithOddGivensMustTake) {
  Givens prefix = oddUnitsPuzzle();
  prefix[1] = 3;
  prefix[2] = 2;
  for (const auto& [what, givens] :
       {std::pair{"the puzzle", oddUnitsPuzzle()}, std::pair{"position 2 given 2", prefix}}) {
    PuzzleState state = preparedState(Profile::first, givens);
    EXPECT_LT(checksWhileSolving(state), 200) << what;
    EXPECT_TRUE(compareWithHallCount(givens, what));
  }
  EXPECT_EQ(solved(prefix).heading, kUnsolvedHeading);
}

// A sparse puzzle of 8 distinct givens with many fillings, placed at random
// without a clash: the slowest of 20,000 such puzzles and as many cut from
// random fillings (settle_reach -g 5 20000), its search passes some hundreds
// of check points. (An 18-given puzzle cut from a random filling held that place until
// the count split on ways near the top; ten givens once took thousands of
// steps, until the band grid's pieces of three values settled them.)
Givens walkingPuzzle() {
  return givensFromLine(
      "060000000000000000000000000000000000000000400000000000009065040000040005000000000");
}

struct BreakTaken {};

// Runs the search (in compiled copy `copy`) with a step that counts the
// checks and breaks at the n-th: the search is left at once, at that very
// check, before the end state is written.
void expectBreakAt(const Givens& givens, int n, const std::string& what,
                   SearchCopy copy = SearchCopy::baseline) {
  PuzzleState state = preparedState(Profile::first, givens);
  const PuzzleState before = state;
  volatile std::sig_atomic_t always = 1;
  int checks = 0;
  StatementCheck check;
  check.install(always, [&checks, n] {
    if (++checks == n) {
      throw BreakTaken{};
    }
  });
  EXPECT_THROW(solvePuzzle(state, check, copy), BreakTaken) << what;
  EXPECT_EQ(checks, n) << what;
  EXPECT_EQ(state.values, before.values) << what;
  EXPECT_EQ(state.marks, before.marks) << what;
}

// The number of checks of a whole search.
int checksOf(const Givens& givens, SearchCopy copy = SearchCopy::baseline) {
  PuzzleState state = preparedState(Profile::first, givens);
  volatile std::sig_atomic_t always = 1;
  int checks = 0;
  StatementCheck count;
  count.install(always, [&checks] { ++checks; });
  solvePuzzle(state, count, copy);
  return checks;
}

// The check runs at the search's loop points: all through a search that goes
// every way, in either compiled copy of the search, and at every check of a
// search of a puzzle with odd givens.
TEST(Search, ChecksTheStatementAtItsLoopPoints) {
  std::vector<std::pair<SearchCopy, const char*>> copies{{SearchCopy::baseline, "every processor"}};
  if (hasBitCountInstruction()) {
    copies.emplace_back(SearchCopy::withBitCount, "the bit-count instruction");
  }
  for (const auto& [copy, name] : copies) {
    const int checks = checksOf(walkingPuzzle(), copy);
    ASSERT_GT(checks, 200) << name;
    const int stride = kSanitized ? 13 : 1;
    for (int n = 1; n <= checks; n += stride) {
      expectBreakAt(walkingPuzzle(), n, "walking search, copy for " + std::string(name), copy);
    }
    expectBreakAt(walkingPuzzle(), checks, "walking search, its last check", copy);
  }
  const int checks = checksOf(oddUnitsPuzzle());
  ASSERT_GT(checks, 10);
  for (int n = 1; n <= checks; ++n) {
    expectBreakAt(oddUnitsPuzzle(), n, "odd givens, check " + std::to_string(n));
  }
}

// A break made pending from another thread ends the search at its next
// check: the search is held in its first check until the break is pending,
// however quick it would be.
TEST(Search, APendingBreakEndsTheSearchAtItsNextCheck) {
  constexpr int kHeldAt = 1;
  PuzzleState state = preparedState(Profile::first, Givens{});
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false, released = false;
  std::atomic<bool> breakPending{false};
  int checks = 0;
  volatile std::sig_atomic_t always = 1;
  StatementCheck check;
  check.install(always, [&] {
    ++checks;
    if (breakPending) {
      throw BreakTaken{};
    }
    if (checks == kHeldAt) {
      std::unique_lock<std::mutex> lock(mutex);
      held = true;
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
    }
  });
  bool broken = false;
  std::thread search([&] {
    try {
      solvePuzzle(state, check);
    } catch (const BreakTaken&) {
      broken = true;
    }
    const std::lock_guard<std::mutex> lock(mutex);
    held = true;  // a search too short to be held lets the test go on
    changed.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return held; });
    breakPending = true;
    released = true;
    changed.notify_all();
  }
  search.join();
  EXPECT_TRUE(broken);
  EXPECT_EQ(checks, kHeldAt + 1);
  EXPECT_EQ(state.heading, preparedState(Profile::first, Givens{}).heading);
}

}  // namespace
}  // namespace sudoku::test
