// The search's own corpus in tests/data/: puzzles with their first filling in
// reading order (or none), one a line, as tests/make_search_corpus writes it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/independent_search.h"
#include "tests/test_puzzles.h"

namespace sudoku::test {

// One line: `kind givens answer`.
//   kind    what the puzzle is: one (one filling), sparse (few distinct
//           givens), none (no filling), many (several fillings), odd (odd or
//           repeated givens)
//   givens  81 characters, '1'-'9' a given and '.' an empty cell, or, where a
//           given is not a whole 1 to 9, the givens as position=value pairs
//           joined by commas (3=2.5,17=10)
//   answer  GEEN, or 81 characters: the first filling's value at each open
//           cell and '.' at each given
struct CorpusEntry {
  std::string kind;
  Givens givens;
  bool found;
  Filling filling;  // givens keep their values; meaningful when found
};

std::string formatCorpusLine(const CorpusEntry& entry);
// Nothing for a comment, an empty line or a line that is not of this form.
std::optional<CorpusEntry> parseCorpusLine(const std::string& line);
// The comment lines that open the corpus file.
std::string corpusHeader();
// The entries of tests/data/search_corpus.txt.
std::vector<CorpusEntry> loadSearchCorpus();

// The sets the search is checked on: the corpus, which every clone has, as
// two sets (search_corpus, and search_corpus_unsolvable of the puzzles
// without a filling), then the public sets where their folder is present.
std::vector<PuzzleSet> searchSets();

}  // namespace sudoku::test
