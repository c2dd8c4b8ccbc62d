// The search on the project's own corpus (tests/data/), which every clone
// has: the first filling in reading order, or none, on puzzles the tests'
// generators find hard, with both copies of the search.
#include "tests/search_corpus.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/case_table.h"
#include "tests/solve_on_copy.h"

namespace sudoku::test {
namespace {

TEST(SearchCorpus, EveryLineReadsBackAsWritten) {
  const std::vector<CorpusEntry> corpus = loadSearchCorpus();
  ASSERT_GE(corpus.size(), 200u) << "tests/data/search_corpus.txt is missing or short";
  std::map<std::string, int> kinds;
  for (const CorpusEntry& entry : corpus) {
    ++kinds[entry.kind];
    // Entries are compared as text, since an entry without a filling has no meaningful filling to
    // compare.
    const auto again = parseCorpusLine(formatCorpusLine(entry));
    ASSERT_TRUE(again.has_value()) << formatCorpusLine(entry);
    EXPECT_EQ(formatCorpusLine(*again), formatCorpusLine(entry));
  }
  // A kind the corpus lacks is inserted by the lookup with a count of 0, so it fails the check by
  // name.
  for (const char* kind : {"one", "sparse", "none", "many", "odd"}) {
    EXPECT_GT(kinds[kind], 0) << "no puzzle of kind " << kind;
  }
}

TEST(SearchCorpus, LinesThatAreNotOfTheFormAreRefused) {
  // Both strings have 81 valid characters, so a refused line fails on the one thing changed in it:
  // substr(1) leaves 80, and position 82 is past the last cell.
  const std::string puzzle(81, '.'), answer = std::string(80, '1') + "2";
  forEachCase(
      std::vector<std::string>{
          "", "# a comment", "one " + puzzle, "one " + puzzle.substr(1) + " GEEN",
          "one " + puzzle + " " + answer.substr(1), "odd 82=3 GEEN", "odd 3=x GEEN",
          "one " + std::string(80, '.') + "1 " + answer,  // an answer at a given
      },
      [](const std::string& line) { EXPECT_FALSE(parseCorpusLine(line).has_value()); });
}

TEST(SearchCorpus, GivesEachPuzzleItsFirstFillingOrNone) {
  // The bit-count copy is picked only where the processor has the instruction; elsewhere both
  // passes below run the baseline copy.
  const SearchCopy chosen =
      hasBitCountInstruction() ? SearchCopy::withBitCount : SearchCopy::baseline;
  int n = 0;
  for (const CorpusEntry& entry : loadSearchCorpus()) {
    const std::string what = "line " + std::to_string(++n) + ": " + formatCorpusLine(entry);
    for (const SearchCopy copy : {chosen, SearchCopy::baseline}) {
      // Solving overwrites the state, so each copy starts from a freshly prepared one.
      PuzzleState state = preparedState(Profile::first, entry.givens);
      solvePuzzle(state, StatementCheck{}, copy);
      ASSERT_EQ(state.heading, entry.found ? kSolvedHeading : kUnsolvedHeading) << what;
      // With no filling the loop ends before its first pass and the heading alone decides.
      // Otherwise givens are compared too, as the filling keeps their values.
      for (int p = 1; p <= 81 && entry.found; ++p) {
        ASSERT_EQ(state.values[static_cast<std::size_t>(p)],
                  entry.filling[static_cast<std::size_t>(p)])
            << what << " position " << p;
      }
    }
  }
}

}  // namespace
}  // namespace sudoku::test
