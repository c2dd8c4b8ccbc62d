// Writes the search's own corpus (tests/data/search_corpus.txt): puzzles the
// generators of the tests find, each with its first filling in reading order
// (or none) as methods written apart from the real search say. Run by hand
// when the corpus is to be made anew:
//
//   build/default/tests/make_search_corpus [--threads N] > corpus.txt &&
//     mv corpus.txt tests/data/search_corpus.txt
//
// The puzzles are answered on N threads (4 unless told), each answer by
// itself, so that the corpus is the same whatever N is; a few minutes on 4.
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
// is not there already. A puzzle already there is not answered again: its
// line stands, and answering it again would give the same line.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "program/solve_puzzle.h"
#include "tests/climbed_puzzles.h"
#include "tests/independent_search.h"
#include "tests/reference_search.h"
#include "tests/search_corpus.h"
#include "tests/test_puzzles.h"

namespace sudoku::test {
namespace {

int threadCount = 4;

// job(0) to job(n - 1) on threadCount threads, the results by index.
template <class Result>
std::vector<Result> onThreads(std::size_t n, const std::function<Result(std::size_t)>& job) {
  std::vector<Result> results(n);
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    threads.emplace_back([&] {
      for (std::size_t i = next++; i < n; i = next++) {
        results[i] = job(i);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  return results;
}

// The corpus as it is, by its lines' kind and givens (the key below).
std::map<std::string, CorpusEntry> known;

std::string keyOf(const std::string& kind, const Givens& givens) {
  return formatCorpusLine({kind, givens, false, {}});
}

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

// What the methods written apart from the real search say of a puzzle: the
// first filling where the reference finishes or two independent methods
// agree on it, and the count by Hall's condition's own answer (each of its
// counts within `hallBudget` steps).
struct Answers {
  std::optional<CorpusEntry> agreed;
  PlainFirst byHall{false, false, {}};
};

Answers answersOf(const std::string& kind, const Givens& givens, std::uint64_t hallBudget) {
  Answers answers;
  CorpusEntry entry{kind, givens, false, {}};
  PuzzleState reference = preparedState(Profile::first, givens);
  if (referenceSolve(reference, 2000000)) {
    entry.found = reference.heading == kSolvedHeading;
    entry.filling = reference.values;
    answers.agreed = entry;
    return answers;
  }
  const PlainFirst byHall = firstFillingByHall(givens, hallBudget);
  answers.byHall = byHall;
  if (!byHall.finished) {
    return answers;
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
    return answers;
  }
  entry.found = byHall.found;
  entry.filling = byHall.filling;
  answers.agreed = entry;
  return answers;
}

// The first filling as the independent methods find it, or nothing when
// they do not agree or do not finish. A puzzle the reference finishes is
// answered by the reference; one in the corpus already by its line there.
std::optional<CorpusEntry> answered(const std::string& kind, const Givens& givens) {
  if (const auto line = known.find(keyOf(kind, givens)); line != known.end()) {
    return line->second;
  }
  return answersOf(kind, givens, 200000).agreed;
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
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::optional<CorpusEntry>> entries = onThreads<std::optional<CorpusEntry>>(
      named.size(), [&named](std::size_t i) -> std::optional<CorpusEntry> {
        const auto& [kind, givens] = named[i];
        if (const auto line = known.find(keyOf(kind, givens)); line != known.end()) {
          return line->second;
        }
        const Answers answers = answersOf(kind, givens, 2000000);
        if (answers.agreed) {
          return answers.agreed;
        }
        if (answers.byHall.finished) {
          return CorpusEntry{kind, givens, answers.byHall.found, answers.byHall.filling};
        }
        return std::nullopt;
      });
  for (std::size_t i = 0; i < named.size(); ++i) {
    if (entries[i]) {
      corpus.push_back(*entries[i]);
    } else {
      std::fprintf(stderr, "%s witness left out: the methods written apart do not finish\n",
                   named[i].first.c_str());
    }
  }
  std::fprintf(stderr, "witnesses: %zu (%.0f s)\n", named.size(),
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// Of `tries` puzzles made by `make`, the `keep` with the most loop points
// that the independent methods answer and that `fits` accepts.
void addHardest(std::vector<CorpusEntry>& corpus, const std::string& kind, int tries, int keep,
                const std::function<Givens()>& make,
                const std::function<bool(const CorpusEntry&)>& fits) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<Givens> made;
  for (int i = 0; i < tries; ++i) {
    made.push_back(make());
  }
  const std::vector<std::uint64_t> points =
      onThreads<std::uint64_t>(made.size(), [&made](std::size_t i) { return loopPoints(made[i]); });
  std::vector<std::pair<std::uint64_t, Givens>> ranked;
  for (std::size_t i = 0; i < made.size(); ++i) {
    ranked.emplace_back(points[i], made[i]);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  // Answered a few at a time, in the order of the ranking, and kept in that
  // order, so that the same puzzles are kept on any number of threads.
  int kept = 0;
  for (std::size_t next = 0; kept < keep && next < ranked.size();) {
    const std::size_t batch =
        std::min<std::size_t>({static_cast<std::size_t>(threadCount),
                               static_cast<std::size_t>(keep - kept), ranked.size() - next});
    const std::vector<std::optional<CorpusEntry>> entries = onThreads<std::optional<CorpusEntry>>(
        batch, [&](std::size_t i) { return answered(kind, ranked[next + i].second); });
    for (const std::optional<CorpusEntry>& entry : entries) {
      if (kept < keep && entry && fits(*entry)) {
        corpus.push_back(*entry);
        ++kept;
      }
    }
    next += batch;
  }
  std::fprintf(stderr, "%s: %d of %d tries kept (%.0f s)\n", kind.c_str(), kept, tries,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace
}  // namespace sudoku::test

int main(int argc, char** argv) {
  using namespace sudoku::test;
  if (argc == 3 && std::string(argv[1]) == "--threads" && std::atoi(argv[2]) > 0) {
    threadCount = std::atoi(argv[2]);
  } else if (argc != 1) {
    std::fputs("usage: make_search_corpus [--threads N] > corpus.txt\n", stderr);
    return 2;
  }
  std::vector<CorpusEntry> merged = loadSearchCorpus();
  for (const CorpusEntry& entry : merged) {
    known.emplace(keyOf(entry.kind, entry.givens), entry);
  }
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
  std::set<std::string> present;
  for (const CorpusEntry& entry : merged) {
    present.insert(keyOf(entry.kind, entry.givens));
  }
  for (const CorpusEntry& entry : corpus) {
    if (present.insert(keyOf(entry.kind, entry.givens)).second) {
      merged.push_back(entry);
    }
  }
  std::fputs(corpusHeader().c_str(), stdout);
  for (const CorpusEntry& entry : merged) {
    std::fputs((formatCorpusLine(entry) + "\n").c_str(), stdout);
  }
  return EXIT_SUCCESS;
}
