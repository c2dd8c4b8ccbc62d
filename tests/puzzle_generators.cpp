/*
 * Fills 82-float grids with givens, drawing each choice from a seeded engine. randomFilling and
 * cutFromFilling together give puzzles that have at least one solution, while distinctGivens
 * places values by trial and promises none. The functions that return a list run one std::mt19937
 * through the whole list, so a puzzle depends on those before it; the sweep functions and
 * climbStep start a new SplitMix from a seed and a number, so one puzzle can be made alone.
 * climbedPuzzle replays steps on a sweep puzzle. Adding, dropping or reordering a draw changes
 * what follows in its stream.
 */
#include "tests/puzzle_generators.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

namespace sudoku::test {

namespace {

// Casts without an offset: positions 1 to 81 index Givens directly, and the small arrays take
// indices from 0.
std::size_t at(int position) {
  return static_cast<std::size_t>(position);
}

// Lines 0 to 8 in a random order that keeps each band (or stack) together:
// the bands shuffled, then the lines within each.
template <class Random>
std::array<int, 9> shuffledLines(Random& random) {
  std::array<int, 9> lines{};
  std::array<int, 3> groups{0, 1, 2};
  std::shuffle(groups.begin(), groups.end(), random);
  for (int g = 0; g < 3; ++g) {
    std::array<int, 3> inner{0, 1, 2};
    std::shuffle(inner.begin(), inner.end(), random);
    for (int i = 0; i < 3; ++i) {
      // With groups {2, 0, 1} and inner {1, 2, 0}, the first three lines are 7, 8, 6: still one
      // band, so the boxes stay valid.
      lines[at(g * 3 + i)] = groups[at(g)] * 3 + inner[at(i)];
    }
  }
  return lines;
}

}  // namespace

template <class Random>
Givens randomFilling(Random& random, Transpose transpose) {
  std::array<int, 9> label{};
  std::iota(label.begin(), label.end(), 1);
  std::shuffle(label.begin(), label.end(), random);
  const std::array<int, 9> rows = shuffledLines(random);
  const std::array<int, 9> columns = shuffledLines(random);
  // The && stops before the draw for Transpose::never, so that mode takes nothing from the stream
  // here.
  const bool transposed = transpose == Transpose::halfTheTime && random() % 2 != 0;
  Givens filling{};
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 9; ++c) {
      const int pr = rows[at(r)], pc = columns[at(c)];
      const int p = transposed ? 9 * c + r + 1 : 9 * r + c + 1;
      // Pattern rows shift by 3 within a band and by 1 more from band to band, which keeps rows,
      // columns and boxes free of repeats. For pr = 4 and pc = 7: 12 + 1 + 7 = 20, and 20 % 9 = 2,
      // so label[2].
      filling[at(p)] = float(label[at((pr * 3 + pr / 3 + pc) % 9)]);
    }
  }
  return filling;
}

template <class Random>
Givens cutFromFilling(const Givens& filling, int count, Random& random) {
  // A shuffled list of all positions gives distinct cells without retries; count must lie in 0 to
  // 81.
  std::array<int, 81> order{};
  std::iota(order.begin(), order.end(), 1);
  std::shuffle(order.begin(), order.end(), random);
  Givens givens{};
  for (int i = 0; i < count; ++i) {
    const std::size_t p = at(order[at(i)]);
    givens[p] = filling[p];
  }
  return givens;
}

template <class Random>
Givens distinctGivens(Random& random, int count) {
  std::uniform_int_distribution<int> position(1, 81), value(1, 9);
  Givens givens{};
  // Only a successful placement advances the loop, so count must be low enough that a fitting cell
  // and value can still be found.
  for (int placed = 0; placed < count;) {
    const int p = position(random);
    const float v = float(value(random));
    const int rp = (p - 1) / 9, cp = (p - 1) % 9;
    // An occupied cell is refused whatever its value. The empty cell p passes its own peer test
    // below, since its 0 never equals a v of 1 to 9.
    bool clash = givens[at(p)] != 0;
    for (int q = 1; q <= 81 && !clash; ++q) {
      const int rq = (q - 1) / 9, cq = (q - 1) % 9;
      const bool peer = rp == rq || cp == cq || (rp / 3 == rq / 3 && cp / 3 == cq / 3);
      clash = peer && givens[at(q)] == v;
    }
    if (!clash) {
      givens[at(p)] = v;
      ++placed;
    }
  }
  return givens;
}

// The template bodies live in this .cpp, so other sources can link only to the engines
// instantiated here; another engine needs its own three lines.
template Givens randomFilling(std::mt19937&, Transpose);
template Givens randomFilling(SplitMix&, Transpose);
template Givens cutFromFilling(const Givens&, int, std::mt19937&);
template Givens cutFromFilling(const Givens&, int, SplitMix&);
template Givens distinctGivens(std::mt19937&, int);
template Givens distinctGivens(SplitMix&, int);

std::vector<Givens> randomPuzzles(std::uint32_t seed, int count, int givensPerPuzzle) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> position(1, 81), value(1, 9);
  std::vector<Givens> puzzles;
  for (int n = 0; n < count; ++n) {
    Givens g{};
    for (int i = 0; i < givensPerPuzzle; ++i) {
      // The right side of an assignment is evaluated first, so the value is drawn before the
      // position. A cell drawn twice keeps the later value, which leaves fewer givens than asked
      // for.
      g[at(position(random))] = float(value(random));
    }
    puzzles.push_back(g);
  }
  return puzzles;
}

std::vector<Givens> distinctSparsePuzzles(std::uint32_t seed, int count) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> howMany(7, 16);
  std::vector<Givens> puzzles;
  for (int n = 0; n < count; ++n) {
    const int wanted = howMany(random);
    puzzles.push_back(distinctGivens(random, wanted));
  }
  return puzzles;
}

std::vector<Givens> oddPuzzles(std::uint32_t seed, int count) {
  // The list mixes in plain 3 and 7, and -0.0f, which compares equal to an empty cell's 0.
  constexpr std::array<float, 10> kOdd{2.5f, 10.0f, -3.0f, -0.4f, -0.0f,
                                       0.5f, 9.5f,  1e6f,  3.0f,  7.0f};
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> position(1, 81), value(1, 9), odd(0, 9), howMany(0, 12);
  std::vector<Givens> puzzles;
  for (int n = 0; n < count; ++n) {
    Givens g{};
    // strange runs from 1 to 5: a draw of 12 gives 1 + 12 / 3 = 5. These are written last and may
    // replace plain givens.
    const int plain = howMany(random), strange = 1 + howMany(random) / 3;
    for (int i = 0; i < plain; ++i) {
      g[at(position(random))] = float(value(random));
    }
    for (int i = 0; i < strange; ++i) {
      g[at(position(random))] = kOdd[at(odd(random))];
    }
    puzzles.push_back(g);
  }
  return puzzles;
}

std::vector<Givens> cutPuzzles(std::uint32_t seed, int count, int givens) {
  std::mt19937 random(seed);
  std::vector<Givens> puzzles;
  for (int n = 0; n < count; ++n) {
    const Givens filling = randomFilling(random);
    puzzles.push_back(cutFromFilling(filling, givens, random));
  }
  return puzzles;
}

std::vector<Givens> cutPuzzlesWithOddGivens(std::uint32_t seed, int count) {
  constexpr std::array<float, 3> kOdd{2.5f, 10.0f, -3.0f};
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> position(1, 81), howMany(1, 4), kind(0, 2);
  std::vector<Givens> puzzles;
  for (int n = 0; n < count; ++n) {
    const Givens filling = randomFilling(random);
    Givens g = cutFromFilling(filling, 20, random);
    for (int i = howMany(random); i > 0; --i) {
      // An odd value may land on a cut given or on an earlier odd one, so the puzzle ends with 20
      // to 24 filled cells.
      g[at(position(random))] = kOdd[at(kind(random))];
    }
    puzzles.push_back(g);
  }
  return puzzles;
}

Givens sweepPuzzle(std::uint64_t seed, std::uint64_t index) {
  // The seed goes through one SplitMix step before the index is mixed in. A bare seed ^ index
  // would give seed 1, index 0 the same stream as seed 0, index 1.
  SplitMix random(SplitMix(seed)() ^ index);
  random();  // the seed and the index mixed before the first draw
  std::uniform_int_distribution<int> givens(7, 16);
  if (index % 2 == 0) {
    const int count = givens(random);
    return distinctGivens(random, count);
  }
  const Givens filling = randomFilling(random);
  return cutFromFilling(filling, givens(random), random);
}

namespace {

bool arePeers(int p, int q) {
  const int rp = (p - 1) / 9, cp = (p - 1) % 9, rq = (q - 1) / 9, cq = (q - 1) % 9;
  // A cell is not its own peer, so clashes() ignores what p itself holds.
  return p != q && (rp == rq || cp == cq || (rp / 3 == rq / 3 && cp / 3 == cq / 3));
}

// Whether `value` at position p clashes with a given of its row, column or box.
bool clashes(const Givens& givens, int p, float value) {
  for (int q = 1; q <= 81; ++q) {
    // value must not be 0, or every empty peer would count as a clash.
    if (arePeers(p, q) && givens[at(q)] == value) {
      return true;
    }
  }
  return false;
}

bool isGiven(const Givens& givens, int p) {
  // -0.0 is no odd value of the sweeps: 0 is an empty cell.
  return givens[at(p)] != 0;
}

// A random empty position; REQUIRES: one exists.
template <class Random>
int emptyPosition(const Givens& givens, Random& random) {
  std::uniform_int_distribution<int> position(1, 81);
  for (;;) {
    if (const int p = position(random); !isGiven(givens, p)) {
      return p;
    }
  }
}

// A random given's position, or 0 when there is none.
template <class Random>
int givenPosition(const Givens& givens, Random& random) {
  std::vector<int> given;
  for (int p = 1; p <= 81; ++p) {
    if (isGiven(givens, p)) {
      given.push_back(p);
    }
  }
  // Without this return, size() - 1 would wrap around for an empty list.
  if (given.empty()) {
    return 0;
  }
  return given[std::uniform_int_distribution<std::size_t>(0, given.size() - 1)(random)];
}

// The odd sweep's value for a new given at p: mostly a whole 1 to 9 that no
// peer holds, now and then an odd value, and now and then a peer's value
// again (tries a few times, then falls back to an odd value).
template <class Random>
float oddKindValue(const Givens& givens, int p, Random& random) {
  const std::uint64_t draw = random() % 8;
  if (draw == 0) {
    return kSweepOddValues[at(static_cast<int>(random() % kSweepOddValues.size()))];
  }
  std::uniform_int_distribution<int> value(1, 9);
  for (int tries = 0; tries < 20; ++tries) {
    const float v = float(value(random));
    // A draw of 1 accepts only a value that a peer holds, and draws 2 to 7 only one that no peer
    // holds. With no whole given among the peers, draw 1 uses up its tries and gets the fallback.
    if ((draw == 1) == clashes(givens, p, v)) {
      return v;
    }
  }
  return kSweepOddValues[0];
}

}  // namespace

Givens oddSweepPuzzle(std::uint64_t seed, std::uint64_t index) {
  // The constant separates this stream from sweepPuzzle's for the same seed and index.
  SplitMix random(SplitMix(seed ^ 0x6f6464u)() ^ index);
  random();
  Givens givens = distinctGivens(random, std::uniform_int_distribution<int>(8, 24)(random));
  for (int odd = std::uniform_int_distribution<int>(1, 4)(random); odd > 0; --odd) {
    givens[at(emptyPosition(givens, random))] =
        kSweepOddValues[at(static_cast<int>(random() % kSweepOddValues.size()))];
  }
  // At least nine givens stand by now, so givenPosition cannot return 0. The value repeated may
  // itself be an odd one.
  if (random() % 4 == 0) {
    // One value again in a unit that holds it: a peer of a given.
    const int of = givenPosition(givens, random);
    std::vector<int> peers;
    for (int q = 1; q <= 81; ++q) {
      if (arePeers(of, q) && !isGiven(givens, q)) {
        peers.push_back(q);
      }
    }
    // All peers may be filled already; then nothing is repeated, and the modulo by zero is
    // avoided.
    if (!peers.empty()) {
      givens[at(peers[random() % peers.size()])] = givens[at(of)];
    }
  }
  return givens;
}

Givens sweepPuzzleOf(SweepKind kind, std::uint64_t seed, std::uint64_t index) {
  return kind == SweepKind::distinct ? sweepPuzzle(seed, index) : oddSweepPuzzle(seed, index);
}

Givens climbStep(SweepKind kind, const Givens& from, std::uint64_t seed, std::uint64_t step) {
  SplitMix random(SplitMix(seed ^ 0x636c696d62u)() ^ step);
  random();
  Givens givens = from;
  const int count = static_cast<int>(
      std::count_if(givens.begin() + 1, givens.end(), [](float g) { return g != 0; }));
  // Move, add or remove; a puzzle of few givens does not lose one, nor a
  // full one gain one.
  std::uint64_t what = random() % 3;
  // what is 0 to move, 1 to add, 2 to remove. Turning an add into a move at 80 givens keeps an
  // empty cell for emptyPosition, which loops until it finds one.
  if ((what == 2 && count <= 4) || (what == 1 && count >= 80)) {
    what = 0;
  }
  // An empty grid has nothing to move, so this overrides the choice above.
  if (count == 0) {
    what = 1;
  }
  const int taken = what == 1 ? 0 : givenPosition(givens, random);
  const float value = taken == 0 ? 0.0f : givens[at(taken)];
  // Clearing the cell first keeps a moved value from clashing with its old self; it may also land
  // back where it was.
  if (taken != 0) {
    givens[at(taken)] = 0;
  }
  if (what == 2) {
    return givens;
  }
  // The odd kind takes the first empty cell without a clash check, so a move can create a repeated
  // given.
  if (kind == SweepKind::odd) {
    const int p = emptyPosition(givens, random);
    givens[at(p)] = what == 0 ? value : oddKindValue(givens, p, random);
    return givens;
  }
  std::uniform_int_distribution<int> digit(1, 9);
  for (int tries = 0; tries < 20; ++tries) {
    const int p = emptyPosition(givens, random);
    const float v = what == 0 ? value : float(digit(random));
    if (!clashes(givens, p, v)) {
      givens[at(p)] = v;
      return givens;
    }
  }
  return from;  // no place found: the step changes nothing
}

Givens climbedPuzzle(SweepKind kind, std::uint64_t seed, std::uint64_t index,
                     std::uint64_t climbSeed, const std::vector<std::uint64_t>& kept) {
  Givens givens = sweepPuzzleOf(kind, seed, index);
  // The number stored in kept, not its place in the list, seeds each step, so leaving one out does
  // not change the other steps' streams, though they then act on a different grid.
  for (const std::uint64_t step : kept) {
    givens = climbStep(kind, givens, climbSeed, step);
  }
  return givens;
}

}  // namespace sudoku::test
