// The search, compiled once per copy (see CopySteps below): the build names
// the copy's namespace (SUDOKU_SEARCH_COPY) and its steps' target
// (SUDOKU_SEARCH_TARGET, empty for the baseline).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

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
// take a value the unit demands (in CandidateGrid also one that it need not
// take, with a branch more where it takes it nowhere; the odd-value grid,
// once its count has come to dead ends, weighs the branches per dead end in
// the units of the split's cells, see below); of its two-candidate cells,
// BandGrid takes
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
// bounded by itself or is a search for any filling. The first look and the
// short searches in reading order have a few hundred steps. The count of two
// is a search for any filling until its first, and has kCountAfterFirst
// steps after it. The walk makes at most one check per candidate below the
// witness's value at each open position, eight at most, and a check asks
// only whether a trial holds any filling: a count of one, which never looks
// for a particular filling and so never has to refute a wrong early value of
// the order.
//
// What is left is the cost of a count on a grid that has no filling although
// its settle does not show it. BandGrid's settle misses that a unit's k
// values can have their places in fewer than k cells, and that a value can
// pass every look at two kinds of unit at a time and still have no layout
// (no nine places, one in each row, column and box at once); its counts can
// then take seconds. The matching grid sees both at once, at many times the
// cost of a step: it is a CandidateGrid that holds the same placements as
// givens and derives demands and a value's layouts (CandidateGrid::
// startMatching, value_layouts.h). The layouts take nothing from a filling:
// in a filling each value takes exactly one cell of each row, column and
// box, and those nine cells are a layout made of its places, so a cell in no
// layout takes the value in no filling, and a value with no layout leaves
// the grid none. Settling finds, band by band, the columns a value can take
// in the band's boxes (a matching of the band's rows to its boxes through
// its places) and keeps the bands' choices that give each stack's three
// boxes its three columns: exactly the layouts. In a unit with few open
// cells and as many values, the matching grid also takes from each cell the
// values it takes in no choice of one value per cell, which no filling,
// being one such choice, can use.
//
// So each check races three methods (see race): BandGrid's count, a search
// in reading order on the matching grid, and the matching grid's count. A
// count answers whether the trial has a filling and gives one if it has; the
// matching grid's fillings are the trial's, as it holds the trial's
// placements as givens, and the two never clash, each placement being a
// candidate of a settled grid. The search in reading order answers with the
// trial's first filling, or none. That filling is the first of all, since
// every smaller value at the position was checked before and has none, and
// the walk ends there. The whole puzzle races alike: BandGrid's search, from
// its first look on, against the matching grid's, each turn from the start;
// the first to end its count goes on to its walk, whose checks run races of
// their own. Either way a question costs at most a few times what the
// quicker grid needs to answer it.
//
// The odd-value grid keeps its own rules: its count runs without the demands
// that make counting fast, so its first look and count of two race a search
// in reading order of the whole puzzle, and the same count on a grid with a
// rule more (see below). Once the count of two has ended, its walk goes on
// on steps of its own, and each check of the walk races a search in reading
// order on the grid with the rule more against a count of one filling, from
// turns of a few steps, so that a check costs at most a few times what the
// quicker of the two needs. Which goes first in a turn changes only that
// cost, not the answer: the search in reading order first in the short
// turns, as its answer (the trial's first filling) ends the walk where the
// count's (some filling) leads to more checks; the count first once it runs
// on the probed trial, where most checks end within the probes and a few
// steps more (a trial without a filling in 731 steps instead of 1,755).
// The whole puzzle's race likewise: its count on the probed grid goes first
// in its turns of kProbedTurn steps and more (no sweep puzzle's search gets
// that far; of the climbed ones, that count answers; p16 of odd_slowest
// 15.4 -> 11.8 ms).
//
// What makes such a check long is a grid without a filling whose rules do
// not show it. A unit with an odd or a repeated given need not take every
// value, and one whose open cells can take one value more than they are
// leaves exactly one of those out; the count splits such a unit's value
// into its places and a branch where the unit takes it nowhere (a filling
// takes it in one place of the unit or in none, so the branches cover every
// filling and share none). In that last branch the unit must take every
// other value, and its rules (singles, matching, locked values) see at once
// what the cell-by-cell splits took millions of steps to exhaust: a climbed
// puzzle whose walk held a trial for 670,000 steps (9 s) is searched in 5 ms.
//
// What the unit-by-unit and value-by-value rules still miss is a count over
// several values and units at once. In a band or a stack, the cells of any
// set S that take a value v lie in distinct lines and distinct boxes, a
// matching of lines to boxes through S's places of v; so S takes no more
// values than the sizes of the largest such matchings add up to, and where
// S has more cells than that, the grid has no filling (piece_counts.h; the
// sets weighed are the cells with few values in some of a band's lines and
// boxes). A climbed trial whose walk's check took 600,000 steps (1 s), and a
// climbed puzzle without a filling that took 2 s, each end at their first
// settle with it. It costs a good part of a settle and weighs mostly in
// vain, so the whole puzzle races a count with it as a third method, and
// each check of the walk a search in reading order with it against a count
// without.
// What the counts miss most is what only a whole value shows: in the
// slowest climbed puzzle (most of its rows and columns hold an odd or a
// repeated given) a trial held its check for 130,000 steps and passes every
// count above (a linear bound over all candidates at once, tried, passes it
// too); yet placing its cells' values one at a time on a copy and settling
// that takes values from it until none is left, within 119 such probes. So
// a count that has run its first turns probes its grid (probeValues): it
// places each candidate of each open cell on a copy and settles it, and
// where the copy has no filling, the grid has none with that value there
// (settling never loses a filling), and loses it. The probed grid has the
// fillings of the grid, no more and no fewer, so the count and walk that go
// on from it find what they would have: that trial ends in 119 probes, and
// the whole puzzle, 0.42 s before, in 9 ms. Probes cost a settle each, a
// few hundred for a grid, and the counts that end in their first turns
// never pay for them. The whole puzzle's count on the probed grid probes
// again near the top of its search
// (CandidateGrid::withProbing, in grids at most kProbedDepth open cells
// below the probed one): a climbed puzzle whose count of two ran 90 ms on
// dead branches that only a few choices open ends in about 25 ms. Those
// probes go round the open cells from the one whose probe last took a
// value, not from the first cell again: each probe is sound on its own, so
// their order changes only the cost, and the grid is probed through when a
// whole round takes nothing (a climbed puzzle 31 -> 23 ms, about 40 % fewer
// probes).
// The probed grid, and it alone, also weighs three costlier rules once the
// others find nothing (CandidateGrid::withProbedRules): each unit's choices
// of cells and values, each value's placements (value_placements.h) and the
// band and stack fills (piece_counts.h). Each only takes what no filling
// uses, so the probed grid keeps its fillings; counts that end before their
// probes never pay for them, and the slowest climbed puzzle's count ends in
// 49 ms instead of 57, another in 16 instead of 32.
// The walk keeps what a check's probes took. Where a check found a filling
// on its probed trial, the walk places that value, and its prefix becomes
// the probed trial itself (with the prefix's rules): it holds the same
// placements, and what the probes took, a value in a cell that no filling
// of the trial has, no filling of any longer prefix has either (each has
// fewer fillings). So the prefix keeps its fillings, the witness (a filling
// of the trial) extends it, and the walk finds what it would have; its
// later checks start from the narrowed grid instead of probing again from
// the plain one, and seldom probe at all (the slowest climbed puzzle's walk
// 55 -> 29 ms, four others about 19 -> 9 ms).
// What held the slowest of those longest after that was the split: a count
// whose first split is wrong for its grid spends its turn in one subtree
// without a filling that ends only deep down, and the next turn, from the
// start, splits the same way. So once a count of the odd-value grid has come
// to dead ends, it splits where they were (chooseSplit): the tally of the
// search (UnitFailures; the walk's checks share it, so each check starts
// from what the earlier ones learned) weighs each split's branches against
// the dead ends in the units of its cells, and the lightest is taken. Any
// split covers every filling and its branches share none, so the choice
// changes how fast a count ends, never what it finds; the bounded count of
// two keeps only branches that may come before its best at the first cell
// where they may differ from it, which holds whatever the order of the
// splits. In turns with the search before it, the slowest of odd_slowest
// went from 15 ms to 5 ms, its mean from 4.6 ms to 2.2 ms. The matching
// grid counts no dead ends: its count races BandGrid's on the same tally,
// and that path stays as it was.
// The probed grid's rules decide much without the probes, at a few
// settles' cost: the checks that held the slowest climbed puzzles longest
// ran every turn up to the probes' (about 2,000 steps) on trials whose
// smallest cores without a filling lie in one band or across a band and a
// stack, and a count with those rules ends most such trials, or finds
// their filling, in a few dozen steps. So a check that has not ended in
// its first turns also counts, for one turn of kRuledTurn steps, on its
// trial with them, and the whole odd puzzle's race counts once, for one
// turn, on its grid with them: with the splits weighed by dead ends, a
// climbed puzzle whose checks waited for their probes takes 2.8 ms instead
// of 6.2, another whose count of two did 2.8 instead of 6.0. The rules
// keep every filling, so these counts answer for the trial as the others
// do.
// This bounds no check in theory, as no rule short of a full search does;
// the sweeps and climbs of bench/sparse_sweep measure how far it reaches.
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

// The steps of a search: each of its loop points polls the break probe (which
// may leave the search by an exception: a break) and uses up one step. A
// search whose steps run out stops and returns that it ran out.
struct Steps {
  const Probe& probe;
  std::uint64_t left;

  // Uses up one step; false, with none used, when none is left.
  bool take() {
    probe.poll();
    if (left == 0) {
      return false;
    }
    --left;
    return true;
  }
};
constexpr std::uint64_t kUnbounded = ~std::uint64_t{0};  // more than any search takes

// Runs `method` on at most `most` of the steps left, and takes from them the
// steps it used: what `method` returns.
template <class Method>
auto onShare(Steps& steps, std::uint64_t most, Method&& method) {
  Steps share{steps.probe, std::min(most, steps.left)};
  const std::uint64_t given = share.left;
  auto result = method(share);
  steps.left -= given - share.left;
  return result;
}

// What a method returns: its answer, or that its steps ran out first.
template <class Answer>
class OrOutOfSteps {
 public:
  // Implicit: a method returns its answer as it is.
  OrOutOfSteps(Answer answer) : answer_(std::move(answer)) {}
  static OrOutOfSteps outOfSteps() { return OrOutOfSteps(); }
  bool ranOut() const { return !answer_.has_value(); }
  const Answer& answer() const { return *answer_; }

 private:
  OrOutOfSteps() = default;
  std::optional<Answer> answer_;
};

// One method of a race and the steps of its first turn: run(steps) answers
// the race's question from the start on the steps of one turn.
template <class Run>
struct Entrant {
  std::uint64_t firstTurn;
  Run run;
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template <class Run>
Entrant(std::uint64_t, Run) -> Entrant<Run>;

// Each turn of a method has this many times the steps of its last.
constexpr std::uint64_t kTurnGrowth = 4;

// Some questions one method answers fast and another slowly, and which one is
// fast shows only by asking. race runs the methods in turns, each from its
// start, with budgets that grow fourfold, and the first to answer within its
// turn answers for all: the question then costs at most a few times what the
// quickest method needs. The turns are paid from `steps`; when those run out
// before an answer, the race has none either.
template <class Answer, class... Runs>
OrOutOfSteps<Answer> race(Steps& steps, Entrant<Runs>... entrants) {
  for (std::uint64_t growth = 1;; growth *= kTurnGrowth) {
    OrOutOfSteps<Answer> outcome = OrOutOfSteps<Answer>::outOfSteps();
    const auto turn = [&](auto& entrant) {
      outcome = onShare(steps, entrant.firstTurn * growth, entrant.run);
      return !outcome.ranOut();
    };
    if ((turn(entrants) || ...) || steps.left == 0) {
      return outcome;
    }
  }
}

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
constexpr SearchRules kOddRules{32, kShortSearch, true, 0};
constexpr SearchRules kMatchingRules{0, 0, true, 0};

// A count of two that takes more steps than these after its first filling
// stops (runsLong), and the walk takes over from it.
template <SearchGrid Grid>
constexpr std::uint64_t kCountAfterFirst = 2000;
// A count splitting on ways that has found no filling in this many steps
// stops (waysAstray, see findByCounting).
constexpr std::uint64_t kWaysAstray = 192;

// The steps of the first turn of each method of the races, chosen by
// measurement on the public sets and on sweeps of sparse puzzles. BandGrid's
// steps take a fifth of a microsecond or so, CandidateGrid's, matching each
// unit's values to its cells, some fifteen times that. BandGrid's count of
// two gets enough steps for the hardest public puzzles (they need up to about
// 830); a BandGrid check of the walk finds a filling in a few dozen steps
// where it has one and its settle does not mislead it. The matching grid
// fills an almost empty grid in some thirty steps and ends a trial without a
// filling in a few, so its check turns start larger. The odd-value grid's
// count and search in reading order start alike, from a short search's
// steps.
constexpr std::uint64_t kBandTurn = 1024;
constexpr std::uint64_t kMatchingTurn = 64;
constexpr std::uint64_t kBandCheckTurn = 64;
constexpr std::uint64_t kMatchingLookTurn = 64;
constexpr std::uint64_t kMatchingCheckTurn = 128;
constexpr std::uint64_t kOddTurn = kShortSearch;
// The whole odd puzzle's count probes its grid's values (probeValues) in
// turns of this many steps and more: a question that has run a millisecond
// or two.
constexpr std::uint64_t kProbedTurn = 1024;
// A check of the walk probes its trial from its turns of this many steps
// on: a trial without a filling that the probes end in a hundred steps
// should not wait for a thousand steps of short turns first, and probes cut
// short by a turn go on in the next (ProbedOnce).
constexpr std::uint64_t kProbedCheckTurn = 256;
// The whole odd puzzle's count on the probed grid probes again in the grids
// of its search with at most this many open cells fewer.
constexpr int kProbedDepth = 5;
// A check of the odd-value grid that has not ended in its first turns counts
// on its trial with the probed grid's rules for one turn of this many steps:
// where they do not end it, their steps, a few times a plain step's, are
// better spent on the other methods.
constexpr std::uint64_t kRuledTurn = 64;
// A check of the odd-value grid finds a filling, or sees there is none, in a
// few dozen steps mostly, by one method or the other: its turns start small.
constexpr std::uint64_t kOddCheckTurn = 16;

// Why a count stopped: `none` when it searched all of a branch and goes on,
// `enough` when it found its limit, outOfSteps, runsLong after its first
// filling, waysAstray when its splits on ways found nothing.
enum class Stop { none, enough, outOfSteps, runsLong, waysAstray };

// A count of fillings, in one of three kinds: a count of one asks whether a
// grid has any filling; a count of two looks for its first filling; an
// exact count counts them up to a limit.
template <SearchGrid Grid>
struct Count {
  enum class Kind { one, two, exact };

  // Stops at the first filling it finds.
  static Count ofOne(Steps& steps, UnitFailures& failures) {
    return Count{Kind::one, 1, steps, failures};
  }
  // Stops at a second filling, or when it runs long after its first
  // (runsLong); its first `waySplits` splits may be on ways (Split), and
  // splitting on ways it stops when it has found no filling in kWaysAstray
  // steps (waysAstray).
  static Count ofTwo(Steps& steps, UnitFailures& failures, std::uint64_t waySplits) {
    Count count{Kind::two, 2, steps, failures};
    count.stepsAfterFirstMost = kCountAfterFirst<Grid>;
    count.waySplits = waySplits;
    count.astrayBelow = waySplits > 0 && steps.left > kWaysAstray ? steps.left - kWaysAstray : 0;
    return count;
  }

  // Stops at `limit` fillings, and never turns bounded: each filling counts.
  // Its first splits may be on ways as a count of two's.
  static Count upTo(Steps& steps, UnitFailures& failures, std::uint64_t limit,
                    std::uint64_t waySplits) {
    Count count{Kind::exact, limit, steps, failures};
    count.waySplits = waySplits;
    count.astrayBelow = waySplits > 0 && steps.left > kWaysAstray ? steps.left - kWaysAstray : 0;
    return count;
  }

  // Whether the next split may be on ways: one fewer may be after it.
  bool takeWaySplit() {
    if (waySplits == 0) {
      return false;
    }
    --waySplits;
    return true;
  }

  Kind kind;
  std::uint64_t limit;  // stop when this many fillings are found
  Steps& steps;
  UnitFailures& failures;  // of this and the earlier counts of the search
  // Unbounded, any filling counts. A few steps past the first filling
  // (kBriefSecondLook) a count of two turns bounded: from then on only
  // fillings before the best one found so far are looked for, and each found
  // replaces it.
  bool bounded = false;
  // The steps the count may take after its first filling (runsLong).
  std::uint64_t stepsAfterFirstMost = kUnbounded;
  std::uint64_t found = 0;
  Grid first{};  // the first filling found, or bounded the best
  std::uint64_t stepsAfterFirst = 0;
  // How many of the next splits may be on ways, and the steps left below
  // which a count that has found no filling yet stops (waysAstray).
  std::uint64_t waySplits = 0;
  std::uint64_t astrayBelow = 0;
};

// What keepBefore left of a grid: no branch (every filling of the grid comes
// after the best), fewer values (the grid is to be settled again), or all.
enum class Kept { none, fewer, all };

// Narrows `grid` to the branches that may hold a filling before `filling`:
// at the first position where they may differ, the values greater than the
// filling's are taken away, as every filling holding one comes after it.
template <SearchGrid Grid>
Kept keepBefore(Grid& grid, const Grid& filling) {
  const int cell = grid.firstDifference(filling);
  if (cell < 0) {
    return Kept::all;  // the filling itself: it comes before none
  }
  const int known = filling.valueOf(cell);
  if (!grid.isOpen(cell)) {
    return grid.valueOf(cell) < known ? Kept::all : Kept::none;
  }
  const ValueMask values = grid.candidates(cell);
  const ValueMask greater = ValueMask(values & ~((2u << known) - 1));
  if (greater == values) {
    return Kept::none;
  }
  for (ValueMask left = greater; left != 0; left = withoutLowest(left)) {
    grid.exclude(CellSet{1} << cell, lowestBit(left));
  }
  return greater != 0 ? Kept::fewer : Kept::all;
}

enum class Reach { filling, none, outOfSteps };

template <class Target, SearchGrid Grid>
Stop countFillingsOf(Grid& grid, Count<Grid>& count);
template <class Target, SearchGrid Grid>
Reach findInReadingOrderOf(Grid& grid, Steps& steps);

// The bit-count instruction, chosen at run time. The search counts the bits
// of candidate sets when it chooses a split, and CandidateGrid when it
// settles. x86-64 processors have had an instruction for that since 2008, but
// the architecture's baseline, which the program is built for so that it runs
// on every such processor, has none: std::popcount is a short routine there.
// So on x86-64 this file is compiled twice (engine/CMakeLists.txt), into the
// namespaces baseline and with_bit_count (other processors get the first
// alone), the second with SUDOKU_SEARCH_TARGET naming the instruction on its
// steps, and the library's functions (search_copies.cpp in the platform
// folder) look up once per call whether the processor has it; the search
// then calls that copy's steps only. A target reaches only the code
// compiled into the function it marks, so each step takes in all it calls
// (flatten; the grids' functions too, compiled with each copy in one unit)
// except the other steps, each one call of its own (noinline), and
// CandidateGrid::place and countPieces, which carry the target themselves:
// copied into every place that calls them, they make the search slower.
// The target marks the steps only, not the whole file:
// inline functions of the headers compiled here are shared with
// the other copy, and the linker keeps one of them. A BandGrid settles
// without counting bits. Copies made by the compiler and chosen by the loader
// (target_clones) would take one attribute, but GCC 12 drops the exception
// handlers around calls to them, and an exception is how a break leaves a
// search.
// Built for other processors than x86-64, the search has one copy.
struct CopySteps {
  [[gnu::noinline, SUDOKU_SEARCH_TARGET]] static bool settle(BandGrid& grid) {
    return grid.settle();
  }
  [[gnu::noinline, gnu::flatten, SUDOKU_SEARCH_TARGET]] static bool settle(CandidateGrid& grid) {
    return grid.settle();
  }
  [[gnu::noinline, gnu::flatten, SUDOKU_SEARCH_TARGET]] static Stop countFillings(
      BandGrid& grid, Count<BandGrid>& count) {
    return countFillingsOf<CopySteps>(grid, count);
  }
  [[gnu::noinline, gnu::flatten, SUDOKU_SEARCH_TARGET]] static Stop countFillings(
      CandidateGrid& grid, Count<CandidateGrid>& count) {
    return countFillingsOf<CopySteps>(grid, count);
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

// A branch that came to a dead end: its units are noted, and the count goes
// on.
template <SearchGrid Grid>
Stop deadEnd(const Grid& grid, Count<Grid>& count) {
  grid.noteDeadEnd(count.failures);
  return Stop::none;
}

// After the first filling a count of two turns bounded a few steps on;
// bounded, it keeps of `grid` the branches that may hold a filling before the
// best one found. False when none is left.
template <class Target, SearchGrid Grid>
bool keepBeforeBest(Grid& grid, Count<Grid>& count) {
  if (!count.bounded) {
    if (count.kind != Count<Grid>::Kind::two || count.stepsAfterFirst <= kBriefSecondLook) {
      return true;
    }
    count.bounded = true;
    count.limit = count.found + kBetterFillings;
  }
  for (;;) {
    const Kept kept = keepBefore(grid, count.first);
    if (kept != Kept::fewer) {
      return kept == Kept::all;
    }
    if (!Target::settle(grid)) {
      deadEnd(grid, count);
      return false;
    }
  }
}

// A complete grid: a filling, and, bounded, one before the best.
template <SearchGrid Grid>
Stop countFilling(const Grid& grid, Count<Grid>& count) {
  if (count.found++ == 0 || count.bounded) {
    count.first = grid;
  }
  return count.found >= count.limit ? Stop::enough : Stop::none;
}

// A branch per candidate of the split's cell; the last takes the grid itself,
// as nothing comes back to it.
template <class Target, SearchGrid Grid>
Stop branchOnCell(Grid& grid, const Split& split, Count<Grid>& count) {
  for (ValueMask left = split.values; left != 0;) {
    const int value = lowestBit(left);
    left = withoutLowest(left);
    if (left == 0) {
      grid.place(split.cell, value);
      return Target::countFillings(grid, count);
    }
    Grid branch = grid;
    branch.place(split.cell, value);
    if (const Stop stop = Target::countFillings(branch, count); stop != Stop::none) {
      return stop;
    }
  }
  return Stop::none;
}

// A branch per place of the split's value in its unit, and for placesOrNone
// one more where the unit takes it nowhere; each branch done, the value
// leaves its place: the later branches share no filling with it.
template <class Target, SearchGrid Grid>
Stop branchOnPlaces(Grid& grid, const Split& split, Count<Grid>& count) {
  const bool orNone = split.kind == Split::Kind::placesOrNone;
  for (CellSet left = split.places; left != 0;) {
    const int cell = firstCell(left);
    left = withoutLowest(left);
    if (left == 0 && !orNone) {
      grid.place(cell, split.value);
      return Target::countFillings(grid, count);
    }
    Grid branch = grid;
    branch.place(cell, split.value);
    if (const Stop stop = Target::countFillings(branch, count); stop != Stop::none) {
      return stop;
    }
    grid.exclude(CellSet{1} << cell, split.value);
  }
  // A split of places or none: the last branch, where the unit takes the
  // value nowhere.
  return orNone ? Target::countFillings(grid, count) : Stop::none;
}

// Two branches on the ways of the split's value: the first keeps it to its
// first way, the second to the others.
template <class Target, SearchGrid Grid>
Stop branchOnWays(Grid& grid, const Split& split, Count<Grid>& count) {
  Grid branch = grid;
  branch.exclude(split.away[0], split.value);
  if (const Stop stop = Target::countFillings(branch, count); stop != Stop::none) {
    return stop;
  }
  grid.exclude(split.away[1], split.value);
  return Target::countFillings(grid, count);
}

// The fillings of `grid`, counted into `count` until it stops: one step, a
// settle, and a branch of the split's kind, or the end of the branch.
template <class Target, SearchGrid Grid>
Stop countFillingsOf(Grid& grid, Count<Grid>& count) {
  if (!count.steps.take()) {
    return Stop::outOfSteps;
  }
  if (!Target::settle(grid)) {
    return deadEnd(grid, count);
  }
  if (count.found > 0) {
    if (++count.stepsAfterFirst > count.stepsAfterFirstMost) {
      return Stop::runsLong;
    }
    if (!keepBeforeBest<Target>(grid, count)) {
      return Stop::none;
    }
  }
  if (grid.isComplete()) {
    return countFilling(grid, count);
  }
  if (count.found == 0 && count.steps.left < count.astrayBelow) {
    return Stop::waysAstray;
  }
  const Split split = grid.chooseSplit(count.failures, count.takeWaySplit());
  switch (split.kind) {
    case Split::Kind::ways:
      return branchOnWays<Target>(grid, split, count);
    case Split::Kind::cell:
      return branchOnCell<Target>(grid, split, count);
    case Split::Kind::places:
    case Split::Kind::placesOrNone:
      break;
  }
  return branchOnPlaces<Target>(grid, split, count);
}

// The lexicographically first filling by a depth-first search in reading
// order, candidates ascending; it explores no more than the numbered steps do
// and returns outOfSteps when they run out.
template <class Target, SearchGrid Grid>
Reach findInReadingOrderOf(Grid& grid, Steps& steps) {
  if (!steps.take()) {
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

// The first filling of a search, or none when there is none.
using FirstFilling = std::optional<CellValues>;

// The first filling of `start` by the search in reading order.
template <class Target, SearchGrid Grid>
OrOutOfSteps<FirstFilling> firstInReadingOrder(const Grid& start, Steps& steps) {
  Grid grid = start;
  const Reach reach = Target::findInReadingOrder(grid, steps);
  if (reach == Reach::outOfSteps) {
    return OrOutOfSteps<FirstFilling>::outOfSteps();
  }
  return reach == Reach::filling ? FirstFilling{valuesOf(grid)} : FirstFilling{};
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

// What a check of the walk found of a trial: no filling, some filling (a
// witness), or the trial's first filling.
enum class Trial { noFilling, someFilling, firstFilling };
struct Check {
  Trial trial;
  CellValues filling{};  // someFilling: the witness, firstFilling: the filling
};

// A check by a search in reading order: what it finds is the trial's first
// filling.
OrOutOfSteps<Check> checkOf(const OrOutOfSteps<FirstFilling>& reached) {
  if (reached.ranOut()) {
    return OrOutOfSteps<Check>::outOfSteps();
  }
  const FirstFilling& first = reached.answer();
  return first ? Check{Trial::firstFilling, *first} : Check{Trial::noFilling};
}

// A check by a count of one filling: it finds some filling, or sees that
// there is none.
template <class Target, SearchGrid Grid>
OrOutOfSteps<Check> countOne(const Grid& trial, Steps& steps, UnitFailures& failures) {
  Grid grid = trial;
  Count<Grid> one = Count<Grid>::ofOne(steps, failures);
  if (Target::countFillings(grid, one) == Stop::outOfSteps) {
    return OrOutOfSteps<Check>::outOfSteps();
  }
  return one.found != 0 ? Check{Trial::someFilling, valuesOf(one.first)} : Check{Trial::noFilling};
}

// The check `checked` of the matching grid of `trial`, which holds the
// trial's placements as givens: its filling with them is a filling of the
// trial, the same open cells filled.
OrOutOfSteps<Check> withPlacementsOf(const BandGrid& trial, OrOutOfSteps<Check> checked) {
  if (checked.ranOut() || checked.answer().trial == Trial::noFilling) {
    return checked;
  }
  Check check = checked.answer();
  for (int cell = 0; cell < kCells; ++cell) {
    if (!trial.isOpen(cell)) {
      check.filling[cell] = static_cast<std::int8_t>(trial.valueOf(cell));
    }
  }
  return check;
}

// checkTrial: whether `trial` holds a filling, a check of the walk, on the
// steps of the search. Each grid checks by rules of its own.
//
// A BandGrid checks by a count of one filling: splitting where the fewest
// branches remain, it finds a filling or sees that there is none without
// ever looking for a particular one. Where its settle misses that a unit's
// values cannot all find cells, the count can still take long, to see that
// there is none or to find its way out of branches that have none; the
// matching grid of the trial sees that at once, at many times the cost of a
// step. So BandGrid's count races a search in reading order on the matching
// grid (which, seeing the dead branches, often reaches the first filling of
// the trial, and so of all, in a few dozen steps) and the matching grid's
// count.
template <class Target>
OrOutOfSteps<Check> checkTrial(const BandGrid& trial, Steps& steps, UnitFailures& failures,
                               std::optional<BandGrid>& /*narrowed*/) {
  // The matching grid of the trial, settled when a turn first asks for it;
  // none when the settle shows that it has no filling.
  std::optional<CandidateGrid> matching;
  bool matchingMade = false;
  const auto settledMatching = [&]() -> const std::optional<CandidateGrid>& {
    if (!matchingMade) {
      matchingMade = true;
      matching = matchingGridOf(trial);
      if (!Target::settle(*matching)) {
        matching.reset();
      }
    }
    return matching;
  };
  return race<Check>(
      steps,
      Entrant{kBandCheckTurn, [&](Steps& turn) { return countOne<Target>(trial, turn, failures); }},
      Entrant{kMatchingLookTurn,
              [&](Steps& turn) -> OrOutOfSteps<Check> {
                if (!settledMatching()) {
                  return Check{Trial::noFilling};
                }
                return withPlacementsOf(
                    trial, checkOf(firstInReadingOrder<Target>(*settledMatching(), turn)));
              }},
      Entrant{kMatchingCheckTurn, [&](Steps& turn) -> OrOutOfSteps<Check> {
                if (!settledMatching()) {
                  return Check{Trial::noFilling};
                }
                return withPlacementsOf(trial,
                                        countOne<Target>(*settledMatching(), turn, failures));
              }});
}

// Where probeValues stands in its round of the cells: the cell it probes,
// and how many cells it has visited since the last value it took.
struct ProbeRound {
  int cell = 0;
  int clean = 0;
};

// Takes from a settled grid each candidate that no filling has: where the
// grid with the value placed in the cell settles to no filling, no filling
// of the grid has it there (settling never loses one). One probe a step,
// round the cells until a whole round of them since the last value taken
// takes nothing (the probes before it, made before it went, are made again
// then); false when the grid is left without a filling. What it takes
// leaves the grid's fillings as they were. Where the steps run out, the
// grid keeps what it lost so far, settled, and `round` where it stands: a
// call with both goes on from there.
template <class Target>
OrOutOfSteps<bool> probeValues(CandidateGrid& grid, Steps& steps, ProbeRound& round) {
  for (; round.clean < kCells; round.cell = (round.cell + 1) % kCells) {
    const int cell = round.cell;
    bool took = false;
    for (ValueMask left = grid.isOpen(cell) ? grid.candidates(cell) : ValueMask(0); left != 0;
         left = withoutLowest(left)) {
      if (!steps.take()) {
        return OrOutOfSteps<bool>::outOfSteps();
      }
      const int value = lowestBit(left);
      if ((grid.candidates(cell) >> value & 1) == 0) {
        continue;  // an earlier probe's settle took it
      }
      CandidateGrid probe = grid;
      probe.place(cell, value);
      if (Target::settle(probe)) {
        continue;
      }
      took = true;
      round.clean = 0;
      grid.exclude(cellBit(cell), value);
      if (!Target::settle(grid)) {
        return false;
      }
      if (!grid.isOpen(cell)) {
        break;
      }
    }
    // The visit of a cell that took a value does not count.
    round.clean += took ? 0 : 1;
  }
  return true;
}

// A grid probed once, on the steps of the turns that ask for it (the probes
// are paid from them; a turn whose steps run out before the probes are done
// leaves them to the next, which goes on where it stopped), with the probed
// grid's rules more (withProbedRules) for what is counted on it. `grid`
// must outlive it.
template <class Target>
class ProbedOnce {
 public:
  explicit ProbedOnce(const CandidateGrid& grid) : start_(grid) {}

  // The probed grid; nullptr where it has no filling.
  OrOutOfSteps<const CandidateGrid*> get(Steps& turn) {
    if (!made_) {
      if (!grid_.has_value()) {
        grid_ = start_;
        if (!Target::settle(*grid_)) {
          grid_.reset();
          made_ = true;
          return nullptr;
        }
      }
      const OrOutOfSteps<bool> kept = probeValues<Target>(*grid_, turn, round_);
      if (kept.ranOut()) {
        return OrOutOfSteps<const CandidateGrid*>::outOfSteps();
      }
      if (kept.answer()) {
        grid_ = grid_->withProbedRules();
      } else {
        grid_.reset();
      }
      made_ = true;
    }
    return made();
  }
  // The probed grid where it was made and has a filling, or nullptr.
  const CandidateGrid* made() const { return made_ && grid_ ? &*grid_ : nullptr; }

 private:
  const CandidateGrid& start_;
  // The grid being probed, and once made the probed grid (none: no filling).
  std::optional<CandidateGrid> grid_;
  ProbeRound round_;
  bool made_ = false;
};

// A CandidateGrid whose units demand nothing to begin with counts without the
// rule that makes counting fast, and some of its trials are quick only in
// reading order: the search in reading order races the count. Where some
// unit need not take every value, that search weighs the counts over bands
// and stacks (piece_counts.h) that the other rules miss there: the branches
// without a filling that it ends at once are what hold the other two (a
// trial that held them 346,000 steps takes it some 60,000, one of 25,000
// fewer than 2,000). The counts only end branches, never narrow one, so
// that search visits some of the nodes that the one without them visits,
// in the same order, and no others: racing both as well, as the search did,
// paid a third turn for steps a little cheaper (a climbed puzzle 0.7 s,
// 0.3 s without). The matching grid, whose units take every value, sees
// what the counts would in its layouts and small units' subsets, and races
// the plain search in reading order and the count. From its turns of
// kProbedCheckTurn steps on, the count of one runs on the probed trial,
// probed once (the probes paid from those turns), and goes first. A fourth
// method counts once, for one turn of kRuledTurn steps, on the trial with
// the probed grid's rules, without the probes.
template <class Target>
OrOutOfSteps<Check> checkTrial(const CandidateGrid& trial, Steps& steps, UnitFailures& failures,
                               std::optional<CandidateGrid>& narrowed) {
  const CandidateGrid plain = trial.withPieceCounts(false);
  const auto inReadingOrder = [&](Steps& turn) {
    return checkOf(firstInReadingOrder<Target>(plain, turn));
  };
  const auto counted = [&](Steps& turn) { return countOne<Target>(plain, turn, failures); };
  if (trial.everyUnitTakesAll()) {
    return race<Check>(steps, Entrant{kOddCheckTurn, inReadingOrder},
                       Entrant{kOddCheckTurn, counted});
  }
  const CandidateGrid counting = trial.withPieceCounts();
  ProbedOnce<Target> probed(plain);
  // Below kProbedCheckTurn the count runs on the plain trial after the search in
  // reading order, whose answer, the trial's first filling, ends the walk;
  // from it on, on the probed trial and before that search: most checks that
  // get so far end within their probes and a few steps more. Each passes the
  // turns that are not its own without a step.
  const auto countedPlain = [&](Steps& turn) -> OrOutOfSteps<Check> {
    if (turn.left >= kProbedCheckTurn) {
      return OrOutOfSteps<Check>::outOfSteps();
    }
    return counted(turn);
  };
  const auto countedProbed = [&](Steps& turn) -> OrOutOfSteps<Check> {
    if (turn.left < kProbedCheckTurn) {
      return OrOutOfSteps<Check>::outOfSteps();
    }
    const OrOutOfSteps<const CandidateGrid*> grid = probed.get(turn);
    if (grid.ranOut()) {
      return OrOutOfSteps<Check>::outOfSteps();
    }
    if (grid.answer() == nullptr) {
      return Check{Trial::noFilling};
    }
    return countOne<Target>(*grid.answer(), turn, failures);
  };
  const auto inReadingOrderCounting = [&](Steps& turn) {
    return checkOf(firstInReadingOrder<Target>(counting, turn));
  };
  // The count with the probed grid's rules has one turn, its first of
  // kRuledTurn steps.
  const CandidateGrid ruled = plain.withProbedRules();
  bool ruledCounted = false;
  const auto countedRuled = [&](Steps& turn) -> OrOutOfSteps<Check> {
    if (ruledCounted || turn.left < kRuledTurn) {
      return OrOutOfSteps<Check>::outOfSteps();
    }
    ruledCounted = true;
    return countOne<Target>(ruled, turn, failures);
  };
  const OrOutOfSteps<Check> checked = race<Check>(
      steps, Entrant{kOddCheckTurn, countedProbed}, Entrant{kOddCheckTurn, inReadingOrderCounting},
      Entrant{kOddCheckTurn, countedPlain}, Entrant{kOddCheckTurn, countedRuled});
  if (!checked.ranOut() && checked.answer().trial == Trial::someFilling) {
    if (const CandidateGrid* grid = probed.made()) {
      narrowed = grid->withRulesOf(trial);
    }
  }
  return checked;
}

// The lexicographically first filling of the grid `prefix` by the walk in
// reading order from a filling `witness` that extends it: one check at most
// for each candidate of an open cell below the witness's value there.
template <class Target, SearchGrid Grid>
OrOutOfSteps<CellValues> extendPrefix(Grid prefix, CellValues witness, Steps& steps,
                                      UnitFailures& failures) {
  for (int cell = 0; cell < kCells; ++cell) {
    if (!steps.take()) {
      return OrOutOfSteps<CellValues>::outOfSteps();
    }
    if (!prefix.isOpen(cell)) {
      continue;
    }
    const ValueMask known = ValueMask(1u << witness[cell]);
    std::optional<Grid> carried;
    for (ValueMask below = ValueMask(prefix.candidates(cell) & (known - 1)); below != 0;
         below = withoutLowest(below)) {
      Grid trial = prefix;
      trial.place(cell, lowestBit(below));
      std::optional<Grid> narrowed;
      const OrOutOfSteps<Check> checked = checkTrial<Target>(trial, steps, failures, narrowed);
      if (checked.ranOut()) {
        return OrOutOfSteps<CellValues>::outOfSteps();
      }
      if (const Check& check = checked.answer(); check.trial == Trial::firstFilling) {
        // Every smaller value here has no filling: the first of this branch
        // is the first of all.
        return check.filling;
      } else if (check.trial == Trial::someFilling) {
        witness = check.filling;
        carried = std::move(narrowed);
        break;
      }
    }
    if (carried) {
      prefix = *carried;
      continue;
    }
    // The witness extends prefix with this value, so settling cannot fail.
    prefix.place(cell, witness[cell]);
    Target::settle(prefix);
  }
  return valuesOf(prefix);
}

// Counts `start` with `onWays`, whose first splits are on ways: where it
// finds no filling in its first kWaysAstray steps, a wrong way near the top
// is costing it most, and the count starts again with `onCells`, on cells
// alone, with a fresh tally of dead ends. Returns how the count that finished
// stopped, and which of the two it was.
template <class Target, SearchGrid Grid>
std::pair<Stop, const Count<Grid>*> countOnWaysThenCells(const Grid& start, Count<Grid>& onWays,
                                                         Count<Grid>& onCells,
                                                         UnitFailures& failures) {
  Grid grid = start;
  if (const Stop stop = Target::countFillings(grid, onWays); stop != Stop::waysAstray) {
    return {stop, &onWays};
  }
  failures = UnitFailures{};
  grid = start;
  return {Target::countFillings(grid, onCells), &onCells};
}

// The lexicographically first filling of a settled grid by counting and, when
// there are several or the count runs long after its first, the walk in
// reading order.
template <class Target, SearchGrid Grid>
OrOutOfSteps<FirstFilling> findByCounting(const Grid& start, Steps& steps,
                                          const SearchRules& rules) {
  const auto inReadingOrder = [&](Steps& share) {
    return firstInReadingOrder<Target>(start, share);
  };
  // Many puzzles end within a few steps in reading order, before a count
  // could have shown that there is no second filling.
  if (rules.firstLook > 0) {
    if (OrOutOfSteps<FirstFilling> look = onShare(steps, rules.firstLook, inReadingOrder);
        !look.ranOut()) {
      return look;
    }
  }
  // A count of two: a puzzle with one filling has found the first; when the
  // second is slow to show, the count turns into a search for fillings before
  // the best one found, which ends with the first unless it keeps finding or
  // runs long. BandGrid's count splits on ways for its first splits.
  UnitFailures failures;
  Count<Grid> onWays = Count<Grid>::ofTwo(steps, failures, rules.waySplits);
  Count<Grid> onCells = Count<Grid>::ofTwo(steps, failures, 0);
  const auto [stop, counted] = countOnWaysThenCells<Target>(start, onWays, onCells, failures);
  if (stop == Stop::outOfSteps) {
    return OrOutOfSteps<FirstFilling>::outOfSteps();
  }
  const Count<Grid>& all = *counted;
  if (stop != Stop::runsLong && all.found < all.limit) {
    return all.found != 0 ? FirstFilling{valuesOf(all.first)} : FirstFilling{};
  }
  // With several fillings the first is often near: a short search in reading
  // order may reach it before the walk has begun.
  if (rules.shortSearch > 0) {
    if (OrOutOfSteps<FirstFilling> look = onShare(steps, rules.shortSearch, inReadingOrder);
        !look.ranOut()) {
      return look;
    }
  }
  Steps walkSteps{steps.probe, kUnbounded};
  const OrOutOfSteps<CellValues> walked = extendPrefix<Target>(
      start, valuesOf(all.first), rules.walkOnOwnSteps ? walkSteps : steps, failures);
  if (walked.ranOut()) {
    return OrOutOfSteps<FirstFilling>::outOfSteps();
  }
  return FirstFilling{walked.answer()};
}

// The lexicographically first filling of a puzzle with units that demand
// nothing, or none.
template <class Target>
FirstFilling findFirstFilling(const CandidateGrid& begin, const Probe& probe) {
  CandidateGrid start = begin;
  if (!Target::settle(start)) {
    return FirstFilling{};
  }
  // Units that demand nothing to begin with leave the counting without the
  // rule that makes it fast, and some such puzzles are quick only in reading
  // order: the whole search races the search in reading order (its walk,
  // once begun, on steps of its own). Demands derived on the way end most
  // counts within a few hundred steps. The count with the piece counts goes
  // on from the probed grid from its turns of kProbedTurn steps on; a fourth
  // method counts once, for one turn, with the probed grid's rules and
  // without its probes.
  Steps steps{probe, kUnbounded};
  const CandidateGrid counting = start.withPieceCounts();
  ProbedOnce<Target> probed(counting);
  // Below kProbedTurn the count with the piece counts goes last; from it on
  // it counts on the probed grid and goes first, as a check's count does:
  // what has run so long seldom ends in the other two's turns. Each passes
  // the turns that are not its own without a step.
  const auto countedPlain = [&](Steps& turn) -> OrOutOfSteps<FirstFilling> {
    if (turn.left >= kProbedTurn) {
      return OrOutOfSteps<FirstFilling>::outOfSteps();
    }
    return findByCounting<Target>(counting, turn, kOddRules);
  };
  const auto countedProbed = [&](Steps& turn) -> OrOutOfSteps<FirstFilling> {
    if (turn.left < kProbedTurn) {
      return OrOutOfSteps<FirstFilling>::outOfSteps();
    }
    const OrOutOfSteps<const CandidateGrid*> grid = probed.get(turn);
    if (grid.ranOut()) {
      return OrOutOfSteps<FirstFilling>::outOfSteps();
    }
    if (grid.answer() == nullptr) {
      return FirstFilling{};
    }
    const CandidateGrid& probedGrid = *grid.answer();
    return findByCounting<Target>(probedGrid.withProbing(probedGrid.openCells() - kProbedDepth),
                                  turn, kOddRules);
  };
  const CandidateGrid ruled = start.withProbedRules();
  bool ruledCounted = false;
  return race<FirstFilling>(
             steps, Entrant{kOddTurn, countedProbed},
             Entrant{kOddTurn,
                     [&](Steps& turn) { return findByCounting<Target>(start, turn, kOddRules); }},
             Entrant{kOddTurn,
                     [&](Steps& turn) { return firstInReadingOrder<Target>(start, turn); }},
             Entrant{kOddTurn, countedPlain},
             Entrant{kOddTurn,
                     [&](Steps& turn) -> OrOutOfSteps<FirstFilling> {
                       if (ruledCounted) {
                         return OrOutOfSteps<FirstFilling>::outOfSteps();
                       }
                       ruledCounted = true;
                       return findByCounting<Target>(ruled, turn, kOddRules);
                     }})
      .answer();
}

// The filling's values at the open cells (1 to 9), 0 at the givens, by a
// loop without a branch (a few vector instructions); false when there is
// none.
bool answer(const engine::Givens& givens, const FirstFilling& first, engine::Grid& filling) {
  if (!first) {
    filling.fill(0);
    return false;
  }
  for (int cell = 0; cell < kCells; ++cell) {
    const std::uint8_t open = givens[cell] == 0 ? 0xff : 0;
    filling[cell] = static_cast<std::uint8_t>(((*first)[cell] + 1) & open);
  }
  return true;
}

// The first filling of a puzzle of distinct givens, from its grid before the
// first settle.
template <class Target>
FirstFilling firstOfDistinct(const BandGrid& begin, const Probe& probe) {
  BandGrid band = begin;
  if (!Target::settle(band)) {
    return FirstFilling{};
  }
  // BandGrid's search is the fast one, but where its settle misses that a
  // unit's values cannot all find cells, its count of two can run long. The
  // matching grid's sees that at once, at a higher cost per step: the two
  // race. Most puzzles end in BandGrid's first turn.
  Steps steps{probe, kUnbounded};
  return race<FirstFilling>(
             steps,
             Entrant{kBandTurn,
                     [&](Steps& turn) { return findByCounting<Target>(band, turn, kBandRules); }},
             Entrant{kMatchingTurn,
                     [&](Steps& turn) -> OrOutOfSteps<FirstFilling> {
                       CandidateGrid matching = matchingGridOf(begin);
                       if (!Target::settle(matching)) {
                         return FirstFilling{};
                       }
                       return findByCounting<Target>(matching, turn, kMatchingRules);
                     }})
      .answer();
}

template <class Target>
bool firstFillingFor(const engine::Givens& givens, const Probe& probe, engine::Grid& filling) {
  if (const std::optional<BandGrid> begin = BandGrid::ofGivens(givens)) {
    return answer(givens, firstOfDistinct<Target>(*begin, probe), filling);
  }
  return answer(givens, findFirstFilling<Target>(CandidateGrid::start(givens), probe), filling);
}

template <class Target>
bool firstFillingOfPuzzleFor(const engine::Grid& puzzle, const Probe& probe,
                             engine::Grid& filling) {
  const std::optional<BandGrid> begin = BandGrid::ofPuzzle(puzzle);
  if (!begin) {
    return false;
  }
  const FirstFilling first = firstOfDistinct<Target>(*begin, probe);
  if (!first) {
    return false;
  }
  // The search's values at the open cells, the puzzle's at the givens (the
  // matching grid knows its givens by no value), without a branch.
  for (int cell = 0; cell < kCells; ++cell) {
    const std::uint8_t open = puzzle[cell] == 0 ? 0xff : 0;
    filling[cell] = static_cast<std::uint8_t>((((*first)[cell] + 1) & open) | puzzle[cell]);
  }
  return true;
}

// An exact count of the settled grid `start` up to `limit`. Its first
// `waySplits` splits are on ways as in findByCounting, and where those go
// astray it counts again on cells alone.
template <class Target, SearchGrid Grid>
OrOutOfSteps<std::uint64_t> countUpTo(const Grid& start, std::uint64_t limit, Steps& steps,
                                      std::uint64_t waySplits) {
  UnitFailures failures;
  Count<Grid> onWays = Count<Grid>::upTo(steps, failures, limit, waySplits);
  Count<Grid> onCells = Count<Grid>::upTo(steps, failures, limit, 0);
  const auto [stop, counted] = countOnWaysThenCells<Target>(start, onWays, onCells, failures);
  if (stop == Stop::outOfSteps) {
    return OrOutOfSteps<std::uint64_t>::outOfSteps();
  }
  return counted->found;
}

// The count of a puzzle of distinct givens: BandGrid's count races the
// matching grid's, as the searches for the first filling do. Both are exact.
// A value given twice in a unit leaves none.
template <class Target>
std::uint64_t countFillingsFor(const engine::Grid& puzzle, std::uint64_t limit,
                               const Probe& probe) {
  const std::optional<BandGrid> begin = BandGrid::ofPuzzle(puzzle);
  if (!begin || limit == 0) {
    return 0;
  }
  BandGrid band = *begin;
  if (!Target::settle(band)) {
    return 0;
  }
  Steps steps{probe, kUnbounded};
  return race<std::uint64_t>(
             steps,
             Entrant{kBandTurn,
                     [&](Steps& turn) {
                       return countUpTo<Target>(band, limit, turn, kBandRules.waySplits);
                     }},
             Entrant{kMatchingTurn,
                     [&](Steps& turn) -> OrOutOfSteps<std::uint64_t> {
                       CandidateGrid matching = matchingGridOf(*begin);
                       if (!Target::settle(matching)) {
                         return std::uint64_t{0};
                       }
                       return countUpTo<Target>(matching, limit, turn, kMatchingRules.waySplits);
                     }})
      .answer();
}

}  // namespace

bool firstFillingOfGivens(const engine::Givens& givens, const Probe& probe, engine::Grid& filling) {
  return firstFillingFor<CopySteps>(givens, probe, filling);
}

bool firstFillingOfPuzzle(const engine::Grid& puzzle, const Probe& probe, engine::Grid& filling) {
  return firstFillingOfPuzzleFor<CopySteps>(puzzle, probe, filling);
}

std::uint64_t countFillings(const engine::Grid& puzzle, std::uint64_t limit, const Probe& probe) {
  return countFillingsFor<CopySteps>(puzzle, limit, probe);
}

}  // namespace sudoku::SUDOKU_SEARCH_COPY
