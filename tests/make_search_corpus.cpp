// Writes the search's own corpus (tests/data/search_corpus.txt): puzzles the
// generators of the tests find, each with its first filling in reading order
// (or none) as methods written apart from the real search say. Run by hand
// when the corpus is to be made anew:
//
//   build/default/tests/make_search_corpus > corpus.txt &&
//     mv corpus.txt tests/data/search_corpus.txt
//
// Each kind takes, of many seeded puzzles, those on which the real search
// needs the most loop points (its checkStatement calls: a count that does not
// depend on the machine), so the corpus holds what the search finds hard.
// An answer is written only where two independent methods agree on it, or,
// for a puzzle the step-by-step reference finishes, where it says so.
//
// The lines of the corpus as it is stay, first and in their order: a puzzle
// that the search once found hard keeps checking it after the search has
// changed what it finds hard. What the generators find now follows, where it
// is not there already.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "program/solve_puzzle.h"
#include "tests/climbed_puzzles.h"
#include "tests/independent_search.h"
#include "tests/reference_search.h"
#include "tests/search_corpus.h"
#include "tests/test_puzzles.h"

namespace sudoku::test {
namespace {

// The loop points the real search passes on `givens`.
std::uint64_t loopPoints(const Givens& givens) {
  PuzzleState state = preparedState(Profile::first, givens);
  std::uint64_t points = 0;
  static const volatile std::sig_atomic_t always = 1;
  StatementCheck check;
  check.install(always, [&points] { ++points; });
  solvePuzzle(state, check);
  return points;
}

// A filling's cells taken away in random order as long as one filling is
// left: a puzzle of one filling from which no given can go.
Givens minimalPuzzle(std::mt19937& random) {
  Givens givens = randomFilling(random, Transpose::halfTheTime);
  std::array<int, 81> order;
  std::iota(order.begin(), order.end(), 1);
  std::shuffle(order.begin(), order.end(), random);
  for (const int p : order) {
    const float kept = givens[static_cast<std::size_t>(p)];
    givens[static_cast<std::size_t>(p)] = 0;
    const PlainCount count = countFillingsPlainly(givens, 2, 200000);
    if (!count.finished || count.fillings != 1) {
      givens[static_cast<std::size_t>(p)] = kept;
    }
  }
  return givens;
}

// The first filling as the independent methods find it, or nothing when
// they do not agree or do not finish. A puzzle the reference finishes is
// answered by the reference.
std::optional<CorpusEntry> answered(const std::string& kind, const Givens& givens) {
  CorpusEntry entry{kind, givens, false, {}};
  PuzzleState reference = preparedState(Profile::first, givens);
  if (referenceSolve(reference, 2000000)) {
    entry.found = reference.heading == kSolvedHeading;
    entry.filling = reference.values;
    return entry;
  }
  const PlainFirst byHall = firstFillingByHall(givens, 200000);
  if (!byHall.finished) {
    return std::nullopt;
  }
  const PlainCount count = countFillingsPlainly(givens, 2, 2000000);
  PlainFirst second{false, false, {}};
  if (count.finished && count.fillings < 2) {
    second = {true, count.fillings == 1, count.first};
  } else {
    second = firstFillingPlainly(givens, 20000000);
  }
  if (!second.finished || second.found != byHall.found ||
      (byHall.found && second.filling != byHall.filling)) {
    return std::nullopt;
  }
  entry.found = byHall.found;
  entry.filling = byHall.filling;
  return entry;
}

// Sparse puzzles that once held the search for long: in reading order a
// wrong early value there is refuted only by a unit's values having fewer
// places than their number. The plain methods cannot finish them; the count
// narrowed by Hall's condition answers them alone.
// The twelve-given one, found by a climb, held a check of the walk until a
// value's layouts were weighed.
constexpr const char* kSparseWitnesses[] = {
    "000900704500000000400000000000000000000000000000000000030000000060000000000005410",
    "000000640000500000006000800030000000005000000609000000800000000000090065400000000",
    "000000070000000005000000000100004000000030060003200000000000600001002000400300000",
};

// The witnesses, and the slowest puzzles that climbs of the sparse sweep
// found (tests/climbed_puzzles.cpp), of distinct and of odd givens.
void addWitnesses(std::vector<CorpusEntry>& corpus) {
  std::vector<Givens> witnesses;
  for (const char* line : kSparseWitnesses) {
    witnesses.push_back(givensFromLine(line));
  }
  for (const Givens& givens : climbedPuzzles(SweepKind::distinct)) {
    witnesses.push_back(givens);
  }
  std::vector<std::pair<std::string, Givens>> named;
  for (const Givens& givens : witnesses) {
    named.emplace_back("sparse", givens);
  }
  for (const Givens& givens : climbedPuzzles(SweepKind::odd)) {
    named.emplace_back("odd", givens);
  }
  for (const auto& [kind, givens] : named) {
    if (auto entry = answered(kind, givens)) {
      corpus.push_back(*entry);
      continue;
    }
    const PlainFirst byHall = firstFillingByHall(givens, 2000000);
    if (byHall.finished) {
      corpus.push_back({kind, givens, byHall.found, byHall.filling});
    } else {
      std::fprintf(stderr, "%s witness left out: the methods written apart do not finish\n",
                   kind.c_str());
    }
  }
}

// Of `tries` puzzles made by `make`, the `keep` with the most loop points
// that the independent methods answer and that `fits` accepts.
void addHardest(std::vector<CorpusEntry>& corpus, const std::string& kind, int tries, int keep,
                const std::function<Givens()>& make,
                const std::function<bool(const CorpusEntry&)>& fits) {
  std::vector<std::pair<std::uint64_t, Givens>> ranked;
  for (int i = 0; i < tries; ++i) {
    const Givens givens = make();
    ranked.emplace_back(loopPoints(givens), givens);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  int kept = 0;
  for (const auto& [points, givens] : ranked) {
    if (kept == keep) {
      break;
    }
    if (const auto entry = answered(kind, givens); entry && fits(*entry)) {
      corpus.push_back(*entry);
      ++kept;
    }
  }
  std::fprintf(stderr, "%s: %d of %d tries kept\n", kind.c_str(), kept, tries);
}

}  // namespace
}  // namespace sudoku::test

int main() {
  using namespace sudoku::test;
  std::mt19937 random(20261225);
  std::vector<CorpusEntry> corpus;
  const auto any = [](const CorpusEntry&) { return true; };
  addHardest(
      corpus, "one", 3000, 80, [&] { return minimalPuzzle(random); }, any);
  addWitnesses(corpus);
  addHardest(
      corpus, "sparse", 100000, 80,
      [&] { return distinctGivens(random, 7 + static_cast<int>(random() % 10)); }, any);
  addHardest(
      corpus, "none", 20000, 40,
      [&] { return distinctGivens(random, 17 + static_cast<int>(random() % 12)); },
      [](const CorpusEntry& e) { return !e.found; });
  addHardest(
      corpus, "many", 20000, 40,
      [&] {
        const int count = 14 + static_cast<int>(random() % 10);
        const Givens filling = randomFilling(random, Transpose::halfTheTime);
        return cutFromFilling(filling, count, random);
      },
      any);
  std::vector<Givens> odd = oddPuzzles(20261225, 20000);
  std::size_t next = 0;
  addHardest(
      corpus, "odd", 20000, 60, [&] { return odd[next++]; }, any);
  std::uint64_t index = 0;
  addHardest(
      corpus, "odd", 20000, 40, [&] { return oddSweepPuzzle(20270101, index++); }, any);
  std::vector<CorpusEntry> merged = loadSearchCorpus();
  std::set<std::string> present;
  const auto givensOf = [](const CorpusEntry& e) {
    CorpusEntry bare = e;
    bare.found = false;
    return formatCorpusLine(bare);
  };
  for (const CorpusEntry& entry : merged) {
    present.insert(givensOf(entry));
  }
  for (const CorpusEntry& entry : corpus) {
    if (present.insert(givensOf(entry)).second) {
      merged.push_back(entry);
    }
  }
  std::fputs(corpusHeader().c_str(), stdout);
  for (const CorpusEntry& entry : merged) {
    std::fputs((formatCorpusLine(entry) + "\n").c_str(), stdout);
  }
  return EXIT_SUCCESS;
}
