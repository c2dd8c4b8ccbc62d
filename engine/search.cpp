// The search, compiled once per copy (see CopySteps below): the build names
// the copy's namespace (SUDOKU_SEARCH_COPY) and its steps' target
// (SUDOKU_SEARCH_TARGET, empty for the baseline).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "engine/band_grid.h"
#include "engine/bits.h"
#include "engine/candidate_grid.h"
#include "engine/search_copies.h"
#include "engine/search_grid.h"
#include "engine/unit_failures.h"

namespace sudoku::SUDOKU_SEARCH_COPY {

// Why this returns exactly the lexicographically first filling, or none.
//
// The fillings are the assignments of a whole 1 to 9 to every open cell in
// which each open cell differs from every other cell of its row, column and
// box. Givens are never tested against one another; a given that is not a
// whole 1 to 9 excludes nothing, because no candidate equals it.
//
// The narrowing rules of CandidateGrid are sound: each only removes candidates
// that no filling extending the current placements can have. A cell without
// candidates ends the branch (it holds no filling); a cell with one candidate
// must take it; a value demanded by a unit and possible in one of its cells
// only must go there. The last rule holds only for a unit whose givens
// are distinct whole numbers 1 to 9: then its open cells are exactly as many
// as its missing values, all distinct, so every missing value takes one of
// them. A unit with a given 10, 2.5, -3 or two equal givens has fewer open
// cells than missing values, and the rule is not applied to it until the
// unit is shown to demand the value: when no filling can leave the value out
// of it (the value's places in a demanding unit all lie in it, its open
// cells cannot take distinct values without it, or the units of another kind
// that demand the value cannot take it in distinct units of its kind without
// it). The same counts end a branch where they cannot be met at all, and take
// candidates that no filling uses.
//
// Most puzzles have no such unit: every row, column and box then takes each
// value exactly once, givens included, and BandGrid narrows with three rules
// more. In a band (three rows) a value lies in one row of each box and in one
// box of each row, so the pieces of row it uses (a row's three cells in one
// box) lie in distinct rows and distinct boxes; a piece in no such choice of
// three can hold the value in no filling. The same holds for the columns and
// boxes of a stack. And a piece of row or of column holds exactly three
// values, one per cell: when three values must lie in it (each has no other
// piece left in its row or column), no other value can; when only three can,
// each must, and so lies nowhere else in the piece's row or column and box.
// The search below is the same for both grids: it asks of a grid only what
// SearchGrid (search_grid.h) names.
//
// findInReadingOrder is the plain search made fast: it branches on the first
// open position in reading order with its candidates ascending, so, as the
// narrowing never removes a filling, the first complete grid it reaches is the
// lexicographically first filling. It is quick where the first filling is near
// and can be hopeless where a wrong early value is refuted only deep down.
//
// countFillings searches a grid for fillings, splitting where the fewest
// branches remain: on a cell's candidates, or on the cells of a unit that can
// take a value the unit demands; of its two-candidate cells, BandGrid takes
// one whose two branches both take much at once (they settle more) and that
// lies in the rows, columns and boxes where the count's branches keep coming
// to dead ends. BandGrid's count of two first splits on ways, near the top:
// a value lies in a band in one of six ways (one piece of row per row and per
// box), and in a stack likewise; where it has two or three ways left, one
// branch keeps it to the first and the other to the rest. A filling uses one
// way, and two ways that differ use between them the pieces of no third, so
// the branches share no filling. A count that splits on ways and finds no
// filling in its first steps starts again on cells alone. Each split covers
// every filling and its branches share none; the order of the splits does
// not matter for what is found, only for how fast.
//
// findByCounting first gives findInReadingOrder a few steps (many puzzles end
// there, and what it finds is the first filling), then counts up to two
// fillings. A few steps after the first filling the count turns bounded: it
// skips every branch whose fillings all come after the best filling found so
// far (at the first position where the branch may differ from it, the branch
// holds or allows only greater values), takes the greater values from that
// position in the branches it keeps (every filling holding one of them there
// comes after the best), and each filling it still finds comes before the
// best and replaces it. A count that ends below its limit has therefore seen
// every filling that could come before its best one: the best is the first. A
// puzzle with one filling usually ends here.
//
// Otherwise (the count found a second filling, or it ran long after its
// first and was stopped), after a short search in reading order that often
// reaches the first filling at once, findByCounting walks the open positions
// in reading order, holding a grid `prefix` whose placements are the chosen
// values of all earlier positions (plus what they force) and a filling
// `witness` that extends it. A count stopped early still has one: its best
// filling so far, a filling like any other. At the first position p that
// `prefix` leaves open, every filling extending `prefix` agrees with the
// witness on all earlier positions, so the first of them in lexicographic
// order has the smallest value at p for which some filling exists. The
// candidates of p below the witness's value are checked in ascending order;
// the first that holds a filling gives the new witness (and when the
// check's search in reading order found it, it is the first filling of that
// branch and so of all); when none does, the witness's own value is the
// smallest. Placing that value in `prefix` and going on fixes one position
// after the other to the value of the lexicographically first filling;
// positions that `prefix` forces on the way have that value in every filling
// extending it.
//
// Why no search runs long on a puzzle of distinct givens. Each part is
// bounded by itself or is a search for any filling: the first look and the
// short searches in reading order have a few hundred steps; the count of two
// is a search for any filling until its first, and has kCountAfterFirst
// steps after it; the walk makes at most one check per candidate below the
// witness's value at each open position (at most eight), and a check asks
// only whether a trial holds any filling, by a count of one filling, which
// never looks for a particular filling and so never has to refute a wrong
// early value of the order. What is left is the cost of a count: a grid
// without a filling that the settle cannot see is one. BandGrid's settle
// misses that a unit's k values can have their places in fewer than k
// cells, and its counts can then take seconds; the matching grid, a
// CandidateGrid holding the same placements as givens with the rules that
// derive demands on (CandidateGrid::startMatching), sees it at once, at many
// times the cost of a step. So each check runs BandGrid's count, a search in
// reading order on the matching grid and the matching grid's count in turns
// with budgets that grow fourfold, and the first to end answers: the counts
// whether there is a filling, and one if there is (the matching grid holds
// the trial's placements as givens, and with them its filling is a filling
// of the trial; they never clash, as each is a candidate of a settled grid),
// the search in reading order the trial's first filling, or none. The
// trial's first filling is the first of all, as every smaller value at the
// position was checked before and has none: the walk ends there. The same turns run for the first
// look and the count of two of the whole puzzle, BandGrid's and the matching grid's, each turn from
// the start; the first to end its count goes on to its walk, whose checks take turns of their own.
// Either way a question costs at most a few times what the quicker grid needs to answer it.
//
// The odd-value grid keeps its own rules: its count runs without the demands
// that make counting fast, so its whole search and a search in reading order
// take turns, and each check of its walk is a search in reading order and a
// count of one filling in turns, each round paid from the steps of the turn.
//
// Whichever method answers a question, the answer is exact: the walk's
// checks and the counts answer whether a filling exists or give one, and
// each grid's search gives the first filling, or none, on its own. Budgets
// and turns only decide which method gets to answer, so the end state never
// depends on them.
//
// The grid copies make a break need no cleanup: the break probe is polled at
// every branch and at every position of the walk, and the search may be left
// by an exception at any of them (SearchStopped, or whatever the probe's step
// throws), holding nothing on the heap.

namespace {

// The search's loop points: each polls the break probe and uses up one step of
// the budget; a search that runs out of steps is left by OutOfSteps.
struct OutOfSteps {};
// What a budget's count holds once tryTake has returned false on it: the
// count wrapped below zero, which payFor reads as a share that used all.
constexpr std::uint64_t kSpent = ~std::uint64_t{0};
struct Steps {
  const Probe& probe;
  std::uint64_t left;

  void take() {
    if (!tryTake()) {
      throw OutOfSteps{};
    }
  }
  // The same for a search that ends by returning: false when out of steps.
  // A search stops at that false; one that went on would find its count
  // wrapped to more steps than any budget holds.
  bool tryTake() {
    SUDOKU_ENGINE_REQUIRE(left != kSpent);
    probe.poll();
    return left-- != 0;
  }
  // At most `most` of the steps left, for a search that ends by returning
  // (tryTake) and runs on steps of its own; payFor then takes from these the
  // steps it used.
  Steps share(std::uint64_t most) const { return Steps{probe, std::min(most, left)}; }
  void payFor(const Steps& shared, std::uint64_t given) {
    // A share that ran out has wrapped around below zero: it used all.
    left -= shared.left > given ? given : given - shared.left;
  }
};
constexpr std::uint64_t kUnbounded = kSpent - 1;  // more than any search takes
constexpr std::uint64_t kShortSearch = 256;
constexpr int kBetterFillings = 3;
constexpr int kBriefSecondLook = 2;
// How findByCounting spends the steps of a grid: those of its first look in
// reading order and of its short search in reading order before the walk
// (none: the look is skipped), and whether the walk runs on steps of its own
// (its checks then take turns of their own) or on the search's.
struct SearchRules {
  std::uint64_t firstLook;
  std::uint64_t shortSearch;
  bool walkOnOwnSteps;
  // How many of the first splits of the count of two may be on ways (Split).
  std::uint64_t waySplits;
};
// The first look: puzzles with one filling seldom end in it, and pay for it;
// puzzles with many often do, a few dozen steps in. Steps of CandidateGrid
// cost more, and its puzzles with odd givens, with units that demand
// nothing, have many fillings more often: they look longer. The matching
// grid answers for puzzles on which BandGrid's count ran long, whose first
// filling is seldom near: it goes straight to its count.
constexpr SearchRules kBandRules{16, kShortSearch, true, 64};
constexpr SearchRules kOddRules{32, kShortSearch, false, 0};
constexpr SearchRules kMatchingRules{0, 0, true, 0};

// A count of two that takes more steps than these after its first filling
// is left by CountRunsLong, and the walk takes over from it.
struct CountRunsLong {};
// A count splitting on ways that has found no filling in this many steps is
// left by WaysAstray (see findByCounting).
struct WaysAstray {};
constexpr std::uint64_t kWaysAstray = 192;
template <SearchGrid Grid>
constexpr std::uint64_t kCountAfterFirst = 2000;

// The steps of the first turn of each grid, chosen by measurement on the
// public sets and on sweeps of sparse puzzles. BandGrid's steps take a fifth
// of a microsecond or so, CandidateGrid's, matching each unit's values to
// its cells, some fifteen times that. BandGrid's count of two gets enough
// steps for the hardest public puzzles (they need up to about 830); a
// BandGrid check of the walk finds a filling in a few dozen steps where it
// has one and its settle does not mislead it. The matching grid fills an
// almost empty grid in some thirty steps and ends a trial without a filling
// in a few, so its check turns start larger.
constexpr std::uint64_t kBandTurn = 1024;
constexpr std::uint64_t kMatchingTurn = 64;
constexpr std::uint64_t kBandCheckTurn = 64;
constexpr std::uint64_t kMatchingLookTurn = 64;
constexpr std::uint64_t kMatchingCheckTurn = 128;

template <SearchGrid Grid>
struct Count {
  std::uint64_t limit;  // stop when this many fillings are found
  Steps& steps;
  UnitFailures& failures;  // of this and the earlier counts of the search
  // Unbounded, any filling counts. A few steps past the first filling
  // (kBriefSecondLook) the count turns bounded: from then on only fillings
  // before the best one found so far are looked for, and each found replaces
  // it.
  bool bounded;
  // The steps the count may take after its first filling (CountRunsLong).
  std::uint64_t stepsAfterFirstMost = kUnbounded;
  std::uint64_t found = 0;
  Grid first{};  // the first filling found, or bounded the best
  std::uint64_t stepsAfterFirst = 0;
  // How many of the next splits may be on ways (Split), and the steps left
  // below which a count that has found no filling yet is left by WaysAstray.
  std::uint64_t waySplits = 0;
  std::uint64_t astrayBelow = 0;
  // The steps after the first filling from which the count turns bounded;
  // an exact count (countFillings) never does.
  std::uint64_t boundAfter = kBriefSecondLook;
};

// Narrows `grid` to the branches that may hold a filling before `filling`:
// at the first position where they may differ, the values greater than the
// filling's are taken away, as every filling holding one comes after it.
// Returns false when none is left (every filling of `grid` comes after
// `filling`), true when some values went (the grid is to be settled again) or
// none did (`narrowed` tells which).
template <SearchGrid Grid>
bool keepBefore(Grid& grid, const Grid& filling, bool& narrowed) {
  narrowed = false;
  const int cell = grid.firstDifference(filling);
  if (cell < 0) {
    return true;  // the filling itself: it comes before none
  }
  const int known = filling.valueOf(cell);
  if (!grid.isOpen(cell)) {
    return grid.valueOf(cell) < known;
  }
  const ValueMask values = grid.candidates(cell);
  const ValueMask greater = ValueMask(values & ~((2u << known) - 1));
  if (greater == values) {
    return false;
  }
  for (ValueMask left = greater; left != 0; left = withoutLowest(left)) {
    grid.exclude(CellSet{1} << cell, lowestBit(left));
  }
  narrowed = greater != 0;
  return true;
}

enum class Reach { filling, none, outOfSteps };

template <class Target, SearchGrid Grid>
void countFillingsOf(Grid& grid, Count<Grid>& count);
template <class Target, SearchGrid Grid>
Reach findInReadingOrderOf(Grid& grid, Steps& steps);

// The bit-count instruction, chosen at run time. The search counts the bits
// of candidate sets when it chooses a split, and CandidateGrid when it
// settles. x86-64 processors have had an instruction for that since 2008, but
// the architecture's baseline, which the program is built for so that it runs
// on every such processor, has none: std::popcount is a short routine there.
// So this file is compiled twice (engine/CMakeLists.txt), into the namespaces
// baseline and with_bit_count, the second with SUDOKU_SEARCH_TARGET naming the
// instruction on its steps, and the library's functions (search_copies.cpp
// in the platform folder) look up once per call whether the processor has it; the
// search then calls that copy's steps only. A target reaches only the code
// compiled into the function it marks, so each step takes in all it calls
// (flatten; the grids' functions too where the build optimises across files,
// as the release build does) except the other steps, each one call of its own
// (noinline), and CandidateGrid::place: copied into every place that calls
// them, they make the search slower. The target marks the steps only, not the
// whole file: inline functions of the headers compiled here are shared with
// the other copy, and the linker keeps one of them. A BandGrid settles
// without counting bits. Copies made by the compiler and chosen by the loader
// (target_clones) would take one attribute, but GCC 12 drops the exception
// handlers around calls to them, and exceptions are how a search is left.
// Built for other processors than x86-64, the search has one copy.
struct CopySteps {
  [[gnu::noinline, SUDOKU_SEARCH_TARGET]] static bool settle(BandGrid& grid) {
    return grid.settle();
  }
  [[gnu::noinline, gnu::flatten, SUDOKU_SEARCH_TARGET]] static bool settle(CandidateGrid& grid) {
    return grid.settle();
  }
  [[gnu::noinline, gnu::flatten, SUDOKU_SEARCH_TARGET]] static void countFillings(
      BandGrid& grid, Count<BandGrid>& count) {
    countFillingsOf<CopySteps>(grid, count);
  }
  [[gnu::noinline, gnu::flatten, SUDOKU_SEARCH_TARGET]] static void countFillings(
      CandidateGrid& grid, Count<CandidateGrid>& count) {
    countFillingsOf<CopySteps>(grid, count);
  }
  [[gnu::noinline, gnu::flatten, SUDOKU_SEARCH_TARGET]] static Reach findInReadingOrder(
      BandGrid& grid, Steps& steps) {
    return findInReadingOrderOf<CopySteps>(grid, steps);
  }
  [[gnu::noinline, gnu::flatten, SUDOKU_SEARCH_TARGET]] static Reach findInReadingOrder(
      CandidateGrid& grid, Steps& steps) {
    return findInReadingOrderOf<CopySteps>(grid, steps);
  }
};

template <class Target, SearchGrid Grid>
void countFillingsOf(Grid& grid, Count<Grid>& count) {
  count.steps.take();
  if (!Target::settle(grid)) {
    grid.noteDeadEnd(count.failures);
    return;
  }
  if (count.found > 0) {
    if (++count.stepsAfterFirst > count.stepsAfterFirstMost) {
      throw CountRunsLong{};
    }
    if (!count.bounded && count.stepsAfterFirst > count.boundAfter) {
      count.bounded = true;
      count.limit = count.found + kBetterFillings;
    }
    // Bounded, only fillings before the best one found are looked for.
    for (bool narrowed = count.bounded; narrowed;) {
      if (!keepBefore(grid, count.first, narrowed)) {
        return;
      }
      if (narrowed && !Target::settle(grid)) {
        grid.noteDeadEnd(count.failures);
        return;
      }
    }
  }
  if (grid.isComplete()) {
    // Bounded, this filling comes before the best one, as the test above shows.
    if (count.found++ == 0 || count.bounded) {
      count.first = grid;
    }
    return;
  }
  if (count.found == 0 && count.steps.left < count.astrayBelow) {
    throw WaysAstray{};
  }
  const bool ways = count.waySplits > 0;
  if (ways) {
    --count.waySplits;
  }
  const Split split = grid.chooseSplit(count.failures, ways);
  if (split.onWays) {
    Grid branch = grid;
    branch.exclude(split.away[0], split.value);
    Target::countFillings(branch, count);
    if (count.found >= count.limit) {
      return;
    }
    grid.exclude(split.away[1], split.value);
    Target::countFillings(grid, count);
    return;
  }
  if (split.onCell) {
    for (ValueMask left = split.values; left != 0;) {
      const int value = lowestBit(left);
      left = withoutLowest(left);
      if (left == 0) {  // the last branch: no state to come back to
        grid.place(split.cell, value);
        Target::countFillings(grid, count);
        return;
      }
      Grid branch = grid;
      branch.place(split.cell, value);
      Target::countFillings(branch, count);
      if (count.found >= count.limit) {
        return;
      }
    }
    return;
  }
  for (CellSet left = split.places; left != 0;) {
    const int cell = firstCell(left);
    left = withoutLowest(left);
    if (left == 0) {
      grid.place(cell, split.value);
      Target::countFillings(grid, count);
      return;
    }
    Grid branch = grid;
    branch.place(cell, split.value);
    Target::countFillings(branch, count);
    if (count.found >= count.limit) {
      return;
    }
    grid.exclude(CellSet{1} << cell, split.value);  // later branches share no filling with it
  }
}

// The lexicographically first filling by a depth-first search in reading
// order, candidates ascending; it explores no more than the numbered steps do
// and returns outOfSteps when they run out (without throwing: short searches
// that run out are common).
template <class Target, SearchGrid Grid>
Reach findInReadingOrderOf(Grid& grid, Steps& steps) {
  if (!steps.tryTake()) {
    return Reach::outOfSteps;
  }
  if (!Target::settle(grid)) {
    return Reach::none;
  }
  if (grid.isComplete()) {
    return Reach::filling;
  }
  const int cell = grid.firstOpenCell();
  for (ValueMask left = grid.candidates(cell); left != 0;) {
    const int value = lowestBit(left);
    left = withoutLowest(left);
    if (left == 0) {
      grid.place(cell, value);
      return Target::findInReadingOrder(grid, steps);
    }
    Grid branch = grid;
    branch.place(cell, value);
    if (const Reach reach = Target::findInReadingOrder(branch, steps); reach != Reach::none) {
      if (reach == Reach::filling) {
        grid = branch;
      }
      return reach;
    }
  }
  return Reach::none;
}

// findInReadingOrder on at most `most` of the search's steps.
template <class Target, SearchGrid Grid>
Reach findInReadingOrderFor(Grid& grid, Steps& steps, std::uint64_t most) {
  Steps shared = steps.share(most);
  const std::uint64_t given = shared.left;
  const Reach reach = Target::findInReadingOrder(grid, shared);
  steps.payFor(shared, given);
  return reach;
}

enum class Trial { noFilling, someFilling, firstFilling };

// The values of a filling by cell, as the walk keeps its witness: a check
// may find it on another grid than the walk's.
using CellValues = std::array<std::int8_t, kCells>;

template <SearchGrid Grid>
CellValues valuesOf(const Grid& grid) {
  CellValues values;
  for (int cell = 0; cell < kCells; ++cell) {
    values[cell] = static_cast<std::int8_t>(grid.valueOf(cell));
  }
  return values;
}
// A BandGrid reads them board by board, without asking cell by cell.
CellValues valuesOf(const BandGrid& grid) {
  return grid.values();
}

// The matching grid of the placements of a BandGrid: its givens and the
// values placed so far, all distinct in every unit, as givens.
CandidateGrid matchingGridOf(const BandGrid& grid) {
  CandidateGrid::Givens givens;
  for (int cell = 0; cell < kCells; ++cell) {
    givens[cell] =
        grid.isOpen(cell) ? CandidateGrid::kOpenCell : static_cast<std::int8_t>(grid.valueOf(cell));
  }
  return CandidateGrid::startMatching(givens);
}

// A count of one filling on at most `most` of the search's steps: true when
// it ended, with `found` telling whether it found a filling (`filling`).
template <class Target, SearchGrid Grid>
bool countOneFor(Grid& grid, Steps& steps, std::uint64_t most, UnitFailures& failures, bool& found,
                 CellValues& filling) {
  Steps shared = steps.share(most);
  const std::uint64_t given = shared.left;
  Count<Grid> one{1, shared, failures, false};
  try {
    Target::countFillings(grid, one);
  } catch (const OutOfSteps&) {
    steps.payFor(shared, given);
    return false;
  }
  steps.payFor(shared, given);
  found = one.found != 0;
  if (found) {
    filling = valuesOf(one.first);
  }
  return true;
}

// tryGrid: whether `trial` holds a filling, a check of the walk, on the steps
// of the search. A filling found in reading order is the first of `trial`
// (firstFilling, in `first`), one found by counting just some filling
// (someFilling, in `witness`). Each grid checks by rules of its own.
//
// A BandGrid checks by a count of one filling: splitting where the fewest
// branches remain, it finds a filling or sees that there is none without
// ever looking for a particular one. Where its settle misses that a unit's
// values cannot all find cells, the count can still take long, to see that
// there is none or to find its way out of branches that have none; the
// matching grid of the trial sees that at once, at many times the cost of a
// step. So BandGrid's count, a search in reading order on the matching grid
// (which, seeing the dead branches, often reaches the first filling of the
// trial, and so of all, in a few dozen steps) and the matching grid's count
// run in turns with budgets that grow fourfold, and the first to finish
// answers: a check costs at most a few times what the quickest needs.
template <class Target>
Trial tryGrid(const BandGrid& trial, Steps& steps, UnitFailures& failures, BandGrid& first,
              CellValues& witness) {
  for (std::uint64_t turn = 1;; turn *= 4) {
    bool found = false;
    BandGrid grid = trial;
    if (countOneFor<Target>(grid, steps, kBandCheckTurn * turn, failures, found, witness)) {
      return found ? Trial::someFilling : Trial::noFilling;
    }
    CandidateGrid matching = matchingGridOf(trial);
    if (!Target::settle(matching)) {
      return Trial::noFilling;
    }
    CandidateGrid reading = matching;
    if (const Reach reach = findInReadingOrderFor<Target>(reading, steps, kMatchingLookTurn * turn);
        reach != Reach::outOfSteps) {
      if (reach == Reach::none) {
        return Trial::noFilling;
      }
      // The first filling of the matching grid is the trial's: the same open
      // cells, the trial's placements as givens.
      first = trial;
      for (int cell = 0; cell < kCells; ++cell) {
        if (trial.isOpen(cell)) {
          first.place(cell, reading.valueOf(cell));
        }
      }
      return Trial::firstFilling;
    }
    if (countOneFor<Target>(matching, steps, kMatchingCheckTurn * turn, failures, found, witness)) {
      if (!found) {
        return Trial::noFilling;
      }
      // The matching grid holds the trial's placements as givens.
      for (int cell = 0; cell < kCells; ++cell) {
        if (!trial.isOpen(cell)) {
          witness[cell] = static_cast<std::int8_t>(trial.valueOf(cell));
        }
      }
      return Trial::someFilling;
    }
    if (steps.left == 0) {
      throw OutOfSteps{};
    }
  }
}

// A CandidateGrid whose units demand nothing to begin with counts without the
// rule that makes counting fast, and some of its trials are quick only in
// reading order: the search in reading order and the count run in turns with
// growing budgets, each round paid from the search's steps, so that a check
// costs at most a few times what the quicker of the two does.
template <class Target>
Trial tryGrid(const CandidateGrid& trial, Steps& steps, UnitFailures& failures,
              CandidateGrid& first, CellValues& witness) {
  for (std::uint64_t budget = kShortSearch;; budget *= 4) {
    first = trial;
    if (const Reach reach = findInReadingOrderFor<Target>(first, steps, budget);
        reach != Reach::outOfSteps) {
      return reach == Reach::filling ? Trial::firstFilling : Trial::noFilling;
    }
    bool found = false;
    CandidateGrid grid = trial;
    if (countOneFor<Target>(grid, steps, budget, failures, found, witness)) {
      return found ? Trial::someFilling : Trial::noFilling;
    }
    if (steps.left == 0) {
      throw OutOfSteps{};
    }
  }
}

// The lexicographically first filling of the grid `prefix` by the walk in
// reading order from a filling `witness` that extends it: one check at most
// for each candidate of an open cell below the witness's value there.
template <class Target, SearchGrid Grid>
void extendPrefix(Grid prefix, CellValues witness, Steps& steps, UnitFailures& failures,
                  Grid& filling) {
  for (int cell = 0; cell < kCells; ++cell) {
    steps.take();
    if (!prefix.isOpen(cell)) {
      continue;
    }
    const ValueMask known = ValueMask(1u << witness[cell]);
    for (ValueMask below = ValueMask(prefix.candidates(cell) & (known - 1)); below != 0;
         below = withoutLowest(below)) {
      Grid trial = prefix;
      trial.place(cell, lowestBit(below));
      const Trial outcome = tryGrid<Target>(trial, steps, failures, filling, witness);
      if (outcome == Trial::firstFilling) {
        // Every smaller value here has no filling: the first of this branch
        // is the first of all.
        return;
      }
      if (outcome == Trial::someFilling) {
        break;
      }
    }
    // The witness extends prefix with this value, so settling cannot fail.
    prefix.place(cell, witness[cell]);
    Target::settle(prefix);
  }
  filling = prefix;
}

// The lexicographically first filling of a settled grid by counting and, when
// there are several or the count runs long after its first, the walk in
// reading order. The search is left by OutOfSteps when its steps run out.
template <class Target, SearchGrid Grid>
bool findByCounting(const Grid& start, Steps& steps, const SearchRules& rules, Grid& filling) {
  // Many puzzles end within a few steps in reading order, before a count
  // could have shown that there is no second filling.
  filling = start;
  if (rules.firstLook > 0) {
    if (const Reach reach = findInReadingOrderFor<Target>(filling, steps, rules.firstLook);
        reach != Reach::outOfSteps) {
      return reach == Reach::filling;
    }
  }
  // A count of two: a puzzle with one filling has found the first; when the
  // second is slow to show, the count turns into a search for fillings before
  // the best one found, which ends with the first unless it keeps finding or
  // runs long.
  // BandGrid's count splits on ways for its first splits: where it finds no
  // filling in its first kWaysAstray steps, a wrong way near the top is
  // costing it most, and it starts again splitting on cells only.
  UnitFailures failures;
  Count<Grid> onWays{2, steps, failures, false, kCountAfterFirst<Grid>};
  onWays.waySplits = rules.waySplits;
  onWays.astrayBelow =
      rules.waySplits > 0 && steps.left > kWaysAstray ? steps.left - kWaysAstray : 0;
  Count<Grid> onCells{2, steps, failures, false, kCountAfterFirst<Grid>};
  const Count<Grid>* counted = &onWays;
  bool countEnded = true;
  try {
    try {
      Grid grid = start;
      Target::countFillings(grid, onWays);
    } catch (const WaysAstray&) {
      counted = &onCells;
      failures = UnitFailures{};
      Grid grid = start;
      Target::countFillings(grid, onCells);
    }
  } catch (const CountRunsLong&) {
    countEnded = false;
  }
  const Count<Grid>& all = *counted;
  if (countEnded && all.found < all.limit) {
    filling = all.first;
    return all.found != 0;
  }
  // With several fillings the first is often near: a short search in reading
  // order may reach it before the walk has begun.
  filling = start;
  if (rules.shortSearch > 0) {
    if (const Reach reach = findInReadingOrderFor<Target>(filling, steps, rules.shortSearch);
        reach != Reach::outOfSteps) {
      return reach == Reach::filling;
    }
  }
  Steps walkSteps{steps.probe, kUnbounded};
  extendPrefix<Target>(start, valuesOf(all.first), rules.walkOnOwnSteps ? walkSteps : steps,
                       failures, filling);
  return true;
}

// The lexicographically first filling of a puzzle with units that demand
// nothing, or false when there is none.
template <class Target>
bool findFirstFilling(const CandidateGrid& begin, const Probe& probe, CandidateGrid& filling) {
  CandidateGrid start = begin;
  if (!Target::settle(start)) {
    return false;
  }
  // Units that demand nothing to begin with leave the counting without the
  // rule that makes it fast, and some such puzzles are quick only in reading
  // order: both run in turns with growing budgets, and the first to finish
  // answers. Demands derived on the way end most counts within a few hundred
  // steps.
  for (std::uint64_t budget = 256;; budget *= 4) {
    try {
      Steps steps{probe, budget};
      return findByCounting<Target>(start, steps, kOddRules, filling);
    } catch (const OutOfSteps&) {
    }
    Steps steps{probe, budget};
    filling = start;
    if (const Reach reach = Target::findInReadingOrder(filling, steps);
        reach != Reach::outOfSteps) {
      return reach == Reach::filling;
    }
  }
}

// The filling's values at the open cells (1 to 9), 0 at the givens, by a
// loop without a branch (a few vector instructions).
template <SearchGrid Grid>
bool answer(const engine::Givens& givens, bool found, const Grid& grid, engine::Grid& filling) {
  if (!found) {
    filling.fill(0);
    return false;
  }
  const CellValues values = valuesOf(grid);
  for (int cell = 0; cell < kCells; ++cell) {
    const std::uint8_t open = givens[cell] == 0 ? 0xff : 0;
    filling[cell] = static_cast<std::uint8_t>((values[cell] + 1) & open);
  }
  return true;
}

template <class Target>
bool firstFillingFor(const engine::Givens& givens, const Probe& probe, engine::Grid& filling) {
  if (!BandGrid::fits(givens)) {
    CandidateGrid found{};
    return answer(givens, findFirstFilling<Target>(CandidateGrid::start(givens), probe, found),
                  found, filling);
  }
  BandGrid band = BandGrid::start(givens);
  if (!Target::settle(band)) {
    return answer(givens, false, band, filling);
  }
  // BandGrid's search is the fast one, but where its settle misses that a
  // unit's values cannot all find cells, its count of two can run long. The
  // matching grid's sees that at once, at a higher cost per step: the two
  // run in turns with growing budgets, and the first to finish answers. Most
  // puzzles end in BandGrid's first turn.
  for (std::uint64_t turn = 1;; turn *= 4) {
    try {
      Steps steps{probe, kBandTurn * turn};
      BandGrid found{};
      return answer(givens, findByCounting<Target>(band, steps, kBandRules, found), found, filling);
    } catch (const OutOfSteps&) {
    }
    try {
      CandidateGrid matching = matchingGridOf(BandGrid::start(givens));
      Steps steps{probe, kMatchingTurn * turn};
      CandidateGrid found{};
      return answer(givens,
                    Target::settle(matching) &&
                        findByCounting<Target>(matching, steps, kMatchingRules, found),
                    found, filling);
    } catch (const OutOfSteps&) {
    }
  }
}

// An exact count on `grid`, settled, up to `limit`: BandGrid's first splits
// on ways as in findByCounting, and starts again on cells when they go
// astray. Left by OutOfSteps.
template <class Target>
std::uint64_t countOn(const BandGrid& start, std::uint64_t limit, Steps& steps) {
  UnitFailures failures;
  Count<BandGrid> onWays{limit, steps, failures, false};
  onWays.boundAfter = kUnbounded;
  onWays.waySplits = kBandRules.waySplits;
  onWays.astrayBelow = steps.left > kWaysAstray ? steps.left - kWaysAstray : 0;
  try {
    BandGrid grid = start;
    Target::countFillings(grid, onWays);
    return onWays.found;
  } catch (const WaysAstray&) {
  }
  failures = UnitFailures{};
  Count<BandGrid> onCells{limit, steps, failures, false};
  onCells.boundAfter = kUnbounded;
  BandGrid grid = start;
  Target::countFillings(grid, onCells);
  return onCells.found;
}
template <class Target>
std::uint64_t countOn(const CandidateGrid& start, std::uint64_t limit, Steps& steps) {
  UnitFailures failures;
  Count<CandidateGrid> count{limit, steps, failures, false};
  count.boundAfter = kUnbounded;
  CandidateGrid grid = start;
  Target::countFillings(grid, count);
  return count.found;
}

// The count of a puzzle of distinct givens, on the same turns as
// firstFillingFor: each turn counts from the start, and the first count to
// end answers (both are exact).
template <class Target>
std::uint64_t countFillingsFor(const engine::Givens& givens, std::uint64_t limit,
                               const Probe& probe) {
  BandGrid band = BandGrid::start(givens);
  if (limit == 0 || !Target::settle(band)) {
    return 0;
  }
  for (std::uint64_t turn = 1;; turn *= 4) {
    try {
      Steps steps{probe, kBandTurn * turn};
      return countOn<Target>(band, limit, steps);
    } catch (const OutOfSteps&) {
    }
    try {
      CandidateGrid matching = matchingGridOf(BandGrid::start(givens));
      if (!Target::settle(matching)) {
        return 0;
      }
      Steps steps{probe, kMatchingTurn * turn};
      return countOn<Target>(matching, limit, steps);
    } catch (const OutOfSteps&) {
    }
  }
}

}  // namespace

bool firstFillingOfGivens(const engine::Givens& givens, const Probe& probe, engine::Grid& filling) {
  return firstFillingFor<CopySteps>(givens, probe, filling);
}

std::uint64_t countFillings(const engine::Givens& givens, std::uint64_t limit, const Probe& probe) {
  return countFillingsFor<CopySteps>(givens, limit, probe);
}

}  // namespace sudoku::SUDOKU_SEARCH_COPY
