/*
 * Turns corpus entries into lines of text and back, and gathers the loaded entries into the sets
 * that the search is checked on. Formatting picks one of two forms for the givens and parsing
 * tells them apart by length and '=', so a change to one side needs the same change to the other.
 * Positions run from 1 to 81 in the arrays but from 0 in the text, hence the p - 1 when reading.
 */
#include "tests/search_corpus.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

namespace sudoku::test {

namespace {

// True for 1, 2 and so on to 9; 0, 2.5, 10 and NaN all fail.
bool isDigitGiven(float value) {
  return value >= 1 && value <= 9 && value == std::floor(value);
}

// The shortest text that reads back as the same single, sign of zero
// included.
std::string floatText(float value) {
  // Room enough for any single in its shortest form, which is why the error code is not looked at.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

std::optional<Givens> parseGivens(const std::string& text) {
  Givens givens{};
  // A pairs text may happen to be 81 characters long too, but it holds a '=' and so is not taken
  // for a grid.
  if (text.size() == 81 && text.find('=') == std::string::npos) {
    for (int p = 1; p <= 81; ++p) {
      const char ch = text[static_cast<std::size_t>(p - 1)];
      if (ch != '.' && (ch < '1' || ch > '9')) {
        return std::nullopt;
      }
      givens[static_cast<std::size_t>(p)] = ch == '.' ? 0.0f : float(ch - '0');
    }
    return givens;
  }
  std::istringstream pairs(text);
  for (std::string pair; std::getline(pairs, pair, ',');) {
    const std::size_t equals = pair.find('=');
    int p = 0;
    float value = 0;
    // The number must reach to the end of its part, so "3=2.5x" is refused. A missing position
    // leaves p at 0, which the range test refuses. A position given twice keeps its last value.
    if (equals == std::string::npos ||
        std::from_chars(pair.data(), pair.data() + equals, p).ptr != pair.data() + equals ||
        std::from_chars(pair.data() + equals + 1, pair.data() + pair.size(), value).ptr !=
            pair.data() + pair.size() ||
        p < 1 || p > 81) {
      return std::nullopt;
    }
    givens[static_cast<std::size_t>(p)] = value;
  }
  return givens;
}

}  // namespace

std::string formatCorpusLine(const CorpusEntry& entry) {
  std::string givens, answer;
  bool digits = true;
  // The form has to be known before the first given is written: a single 2.5, or a zero with a
  // minus sign, turns the whole line into pairs.
  for (int p = 1; p <= 81; ++p) {
    const float g = entry.givens[static_cast<std::size_t>(p)];
    digits = digits && (g == 0 ? !std::signbit(g) : isDigitGiven(g));
  }
  for (int p = 1; p <= 81; ++p) {
    const float g = entry.givens[static_cast<std::size_t>(p)];
    if (digits) {
      givens += g == 0 ? '.' : char('0' + static_cast<int>(g));
    } else if (g != 0 || std::signbit(g)) {
      givens += (givens.empty() ? "" : ",") + std::to_string(p) + "=" + floatText(g);
    }
    const float v = entry.filling[static_cast<std::size_t>(p)];
    // A negative zero compares equal to 0, so its cell counts as open and gets a digit here
    // although it is listed among the pairs.
    answer +=
        entry.givens[static_cast<std::size_t>(p)] != 0 ? '.' : char('0' + static_cast<int>(v));
  }
  return entry.kind + " " + givens + " " + (entry.found ? answer : "GEEN");
}

std::optional<CorpusEntry> parseCorpusLine(const std::string& line) {
  if (line.empty() || line[0] == '#') {
    return std::nullopt;
  }
  std::istringstream fields(line);
  std::string kind, givensText, answer;
  if (!(fields >> kind >> givensText >> answer)) {
    return std::nullopt;
  }
  const std::optional<Givens> givens = parseGivens(givensText);
  if (!givens) {
    return std::nullopt;
  }
  // The filling starts as a copy of the givens, so only the open cells are left to be set below.
  CorpusEntry entry{kind, *givens, answer != "GEEN", *givens};
  if (!entry.found) {
    return entry;
  }
  if (answer.size() != 81) {
    return std::nullopt;
  }
  for (int p = 1; p <= 81; ++p) {
    const char ch = answer[static_cast<std::size_t>(p - 1)];
    const bool given = (*givens)[static_cast<std::size_t>(p)] != 0;
    // The '.' must stand at the givens and nowhere else; this catches an answer that belongs to
    // another puzzle.
    if (given != (ch == '.') || (!given && (ch < '1' || ch > '9'))) {
      return std::nullopt;
    }
    if (!given) {
      entry.filling[static_cast<std::size_t>(p)] = float(ch - '0');
    }
  }
  return entry;
}

std::string corpusHeader() {
  return "# The search's own corpus, written by tests/make_search_corpus (see the top of\n"
         "# tests/search_corpus.h for the form of a line). Each answer is the first filling\n"
         "# in reading order, or GEEN, as the step-by-step search or two methods written\n"
         "# apart from the real search found it.\n";
}

std::vector<CorpusEntry> loadSearchCorpus() {
  std::vector<CorpusEntry> corpus;
  std::ifstream in(std::string(SUDOKU_TEST_DATA_DIR) + "/search_corpus.txt");
  for (std::string line; std::getline(in, line);) {
    // Lines that do not parse are dropped without a word, and a file that cannot be opened gives
    // an empty list.
    if (auto entry = parseCorpusLine(line)) {
      corpus.push_back(*entry);
    }
  }
  return corpus;
}

std::vector<PuzzleSet> searchSets() {
  // These two must stay first and in this order, as the loop below picks them by index 0 and 1.
  std::vector<PuzzleSet> sets{{"search_corpus", {}}, {"search_corpus_unsolvable", {}}};
  for (const CorpusEntry& entry : loadSearchCorpus()) {
    sets[entry.found ? 0 : 1].puzzles.push_back(entry.givens);
  }
  if (const auto dir = puzzleDirectory()) {
    for (PuzzleSet& set : loadAllPuzzleSets(*dir)) {
      sets.push_back(std::move(set));
    }
  }
  return sets;
}

}  // namespace sudoku::test
