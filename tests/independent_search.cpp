#include "tests/independent_search.h"

#include <bit>

namespace sudoku::test {

namespace {

using Mask = std::uint16_t;  // bit v - 1 stands for the value v

struct Cells {
  std::array<int, 82> value{};  // 0 for an open cell; givens are not kept here
  std::array<bool, 82> open{};
  std::array<Mask, 82> givenMask{};  // the whole values 1-9 that givens exclude at each position
};

bool sameUnit(int p, int q) {
  const int rp = (p - 1) / 9, cp = (p - 1) % 9, rq = (q - 1) / 9, cq = (q - 1) % 9;
  return rp == rq || cp == cq || (rp / 3 == rq / 3 && cp / 3 == cq / 3);
}

Cells cellsOf(const Givens& givens) {
  Cells cells;
  for (int p = 1; p <= 81; ++p) {
    cells.open[p] = givens[p] == 0;
  }
  for (int q = 1; q <= 81; ++q) {
    if (cells.open[q]) {
      continue;
    }
    const float g = givens[q];
    const bool whole = g >= 1 && g <= 9 && g == static_cast<float>(static_cast<int>(g));
    if (!whole) {
      continue;
    }
    for (int p = 1; p <= 81; ++p) {
      if (p != q && sameUnit(p, q)) {
        cells.givenMask[p] |= Mask(1u << (static_cast<int>(g) - 1));
      }
    }
  }
  return cells;
}

const std::array<std::array<int, 20>, 82>& peersOf() {
  static const auto peers = [] {
    std::array<std::array<int, 20>, 82> table{};
    for (int p = 1; p <= 81; ++p) {
      int n = 0;
      for (int q = 1; q <= 81; ++q) {
        if (q != p && sameUnit(p, q)) {
          table[p][n++] = q;
        }
      }
    }
    return table;
  }();
  return peers;
}

Mask candidatesOf(const Cells& cells, int p) {
  Mask used = cells.givenMask[p];
  for (const int q : peersOf()[p]) {
    if (cells.value[q] != 0) {
      used |= Mask(1u << (cells.value[q] - 1));
    }
  }
  return Mask(0x1FF & ~used);
}

Filling fillingOf(const Givens& givens, const Cells& cells) {
  Filling f = givens;
  for (int p = 1; p <= 81; ++p) {
    if (cells.open[p]) {
      f[p] = static_cast<float>(cells.value[p]);
    }
  }
  return f;
}

// Exact cover without propagation: each step branches on the open cell with
// the fewest candidates or, when fewer, on the cells where a unit that must
// hold a value can still take it.
struct Counter {
  const Givens& givens;
  int limit;
  std::uint64_t stepsLeft;
  PlainCount result{true, 0, {}};
  std::array<std::array<int, 9>, 27> units{};  // positions of each row, column, box
  std::array<Mask, 27> mustHold{};             // values a unit's open cells must take

  Counter(const Givens& g, int l, std::uint64_t budget) : givens(g), limit(l), stepsLeft(budget) {
    for (int p = 1; p <= 81; ++p) {
      const int r = (p - 1) / 9, c = (p - 1) % 9;
      const int ids[3] = {r, 9 + c, 18 + r / 3 * 3 + c / 3};
      for (const int u : ids) {
        int k = 0;
        while (units[u][k] != 0) {
          ++k;
        }
        units[u][k] = p;
      }
    }
    for (int u = 0; u < 27; ++u) {
      Mask seen = 0;
      bool distinctWhole = true;
      for (const int p : units[u]) {
        const float v = g[p];
        if (v == 0) {
          continue;
        }
        const bool whole = v >= 1 && v <= 9 && v == static_cast<float>(static_cast<int>(v));
        const Mask bit = whole ? Mask(1u << (static_cast<int>(v) - 1)) : 0;
        distinctWhole = distinctWhole && whole && (seen & bit) == 0;
        seen |= bit;
      }
      mustHold[u] = distinctWhole ? Mask(0x1FF & ~seen) : 0;
    }
  }

  void run(Cells& cells) {
    if (result.fillings >= limit || !result.finished) {
      return;
    }
    if (stepsLeft-- == 0) {
      result.finished = false;
      return;
    }
    std::array<Mask, 82> candidates{};
    int best = 0, bestCount = 10;
    for (int p = 1; p <= 81; ++p) {
      if (cells.open[p] && cells.value[p] == 0) {
        candidates[p] = candidatesOf(cells, p);
        const int n = std::popcount(candidates[p]);
        if (n < bestCount) {
          best = p, bestCount = n;
        }
      }
    }
    if (best == 0) {
      if (result.fillings++ == 0) {
        result.first = fillingOf(givens, cells);
      }
      return;
    }
    // A unit's value with fewer places than the best cell has candidates.
    int bestUnit = -1, bestValue = 0;
    for (int u = 0; u < 27 && bestCount > 1; ++u) {
      for (int v = 1; v <= 9; ++v) {
        if ((mustHold[u] >> (v - 1) & 1) == 0) {
          continue;
        }
        int places = 0;
        bool held = false;
        for (const int p : units[u]) {
          held = held || (cells.open[p] && cells.value[p] == v);
          places += (candidates[p] >> (v - 1)) & 1;
        }
        if (!held && places < bestCount) {
          bestUnit = u, bestValue = v, bestCount = places;
        }
      }
    }
    if (bestCount == 0) {
      return;
    }
    if (bestUnit < 0) {
      for (int v = 1; v <= 9; ++v) {
        if ((candidates[best] >> (v - 1) & 1) != 0) {
          cells.value[best] = v;
          run(cells);
          cells.value[best] = 0;
        }
      }
      return;
    }
    for (const int p : units[bestUnit]) {
      if ((candidates[p] >> (bestValue - 1) & 1) != 0) {
        cells.value[p] = bestValue;
        run(cells);
        cells.value[p] = 0;
      }
    }
  }
};

}  // namespace

PlainCount countFillingsPlainly(const Givens& givens, int limit, std::uint64_t stepBudget) {
  Cells cells = cellsOf(givens);
  Counter counter{givens, limit, stepBudget};
  counter.run(cells);
  return counter.result;
}

PlainFirst firstFillingPlainly(const Givens& givens, std::uint64_t stepBudget) {
  Cells cells = cellsOf(givens);
  std::array<int, 82> order{};
  int count = 0;
  for (int p = 1; p <= 81; ++p) {
    if (cells.open[p]) {
      order[count++] = p;
    }
  }
  // Iterative, so that the budget counts candidate steps as the plain search
  // takes them.
  int depth = 0;
  std::uint64_t steps = 0;
  while (depth >= 0 && depth < count) {
    const int p = order[depth];
    int v = cells.value[p];
    cells.value[p] = 0;
    const Mask free = candidatesOf(cells, p);
    do {
      ++v;
      ++steps;
    } while (v <= 9 && (free >> (v - 1) & 1) == 0);
    if (steps > stepBudget) {
      return {false, false, {}};
    }
    if (v > 9) {
      --depth;
      continue;
    }
    cells.value[p] = v;
    ++depth;
  }
  return {true, depth == count, fillingOf(givens, cells)};
}

}  // namespace sudoku::test

namespace sudoku::test {

namespace {

// Rows 0-8, columns 9-17, boxes 18-26, each with its nine positions.
struct Units {
  std::array<std::array<int, 9>, 27> positions{};
  std::array<std::array<int, 3>, 82> of{};  // the row, column and box of each position
  Units() {
    std::array<int, 27> filled{};
    for (int p = 1; p <= 81; ++p) {
      const int r = (p - 1) / 9, c = (p - 1) % 9;
      of[p] = {r, 9 + c, 18 + r / 3 * 3 + c / 3};
      for (const int u : of[p]) {
        positions[u][filled[u]++] = p;
      }
    }
  }
};

const Units& units() {
  static const Units table;
  return table;
}

bool isWhole(float v) {
  return v >= 1 && v <= 9 && v == static_cast<float>(static_cast<int>(v));
}

// The union of the masks of the members of `subset` (bit i for masks[i]).
template <class Bits, std::size_t N>
Bits unionOf(int subset, const std::array<Bits, N>& masks) {
  Bits all = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (subset >> i & 1) {
      all |= masks[i];
    }
  }
  return all;
}

// One node of the count: the open positions' values (0 while open), the
// values still allowed at each, and the values each unit must hold.
struct Node {
  std::array<int, 82> value{};
  std::array<Mask, 82> allowed{};
  std::array<Mask, 27> mustHold{};
};

struct HallCounter {
  const Givens& givens;
  const std::array<bool, 82>& open;
  int limit;
  std::uint64_t stepsLeft;
  PlainCount result{true, 0, {}};

  Mask placedIn(const Node& node, int u) const {
    Mask placed = 0;
    for (const int p : units().positions[u]) {
      if (open[p] && node.value[p] != 0) {
        placed |= Mask(1u << (node.value[p] - 1));
      }
    }
    return placed;
  }

  // The values position p can still take.
  Mask candidates(const Node& node, int p) const {
    Mask used = 0;
    for (const int u : units().of[p]) {
      used |= placedIn(node, u);
    }
    return Mask(node.allowed[p] & ~used);
  }

  bool openAt(const Node& node, int p) const { return open[p] && node.value[p] == 0; }

  // Applies the rules until none changes anything; false when the node holds
  // no filling.
  bool narrow(Node& node) const {
    for (;;) {
      bool changed = false;
      if (!placeForced(node, changed)) {
        return false;
      }
      if (changed) {
        continue;
      }
      if (!hallInUnits(node, changed) || !hallPerValue(node, changed)) {
        return false;
      }
      if (!changed) {
        return true;
      }
    }
  }

  // A position with one value left, or a value a unit must hold with one
  // position left, takes it.
  bool placeForced(Node& node, bool& changed) const {
    for (int p = 1; p <= 81; ++p) {
      if (!openAt(node, p)) {
        continue;
      }
      const Mask c = candidates(node, p);
      if (c == 0) {
        return false;
      }
      if ((c & (c - 1)) == 0) {
        node.value[p] = __builtin_ctz(c) + 1;
        changed = true;
      }
    }
    for (int u = 0; u < 27; ++u) {
      const Mask needed = Mask(node.mustHold[u] & ~placedIn(node, u));
      for (int v = 1; v <= 9; ++v) {
        if ((needed >> (v - 1) & 1) == 0) {
          continue;
        }
        int places = 0, last = 0;
        for (const int p : units().positions[u]) {
          if (openAt(node, p) && (candidates(node, p) >> (v - 1) & 1) != 0) {
            ++places;
            last = p;
          }
        }
        if (places == 0) {
          return false;
        }
        if (places == 1) {
          node.value[last] = v;
          changed = true;
          // The placement changes what the unit needs; look again.
          return true;
        }
      }
    }
    return true;
  }

  // In each unit, every set of k open positions that can take only k values
  // between them takes all of them (fewer: no filling); every set of k values
  // the unit must hold that only k positions can take fills those positions.
  bool hallInUnits(Node& node, bool& changed) const {
    for (int u = 0; u < 27; ++u) {
      std::array<int, 9> cells{};
      std::array<Mask, 9> cand{};
      int n = 0;
      for (const int p : units().positions[u]) {
        if (openAt(node, p)) {
          cells[n] = p;
          cand[n++] = candidates(node, p);
        }
      }
      for (int subset = 1; subset < (1 << n); ++subset) {
        const Mask values = unionOf(subset, cand);
        const int k = __builtin_popcount(unsigned(subset));
        if (__builtin_popcount(values) < k) {
          return false;
        }
        if (__builtin_popcount(values) > k) {
          continue;
        }
        if ((node.mustHold[u] & values) != values) {
          node.mustHold[u] |= values;
          changed = true;
        }
        for (int i = 0; i < n; ++i) {
          if ((subset >> i & 1) == 0 && (node.allowed[cells[i]] & values) != 0) {
            node.allowed[cells[i]] &= Mask(~values);
            changed = true;
          }
        }
      }
      const Mask needed = Mask(node.mustHold[u] & ~placedIn(node, u));
      std::array<int, 9> list{};
      int m = 0;
      for (int v = 1; v <= 9; ++v) {
        if (needed >> (v - 1) & 1) {
          list[m++] = v;
        }
      }
      for (int subset = 1; subset < (1 << m); ++subset) {
        Mask values = 0;
        for (int i = 0; i < m; ++i) {
          if (subset >> i & 1) {
            values |= Mask(1u << (list[i] - 1));
          }
        }
        int holders = 0;
        for (int i = 0; i < n; ++i) {
          holders += (cand[i] & values) != 0;
        }
        const int k = __builtin_popcount(unsigned(subset));
        if (holders < k) {
          return false;
        }
        if (holders > k) {
          continue;
        }
        for (int i = 0; i < n; ++i) {
          if ((cand[i] & values) != 0 && (node.allowed[cells[i]] & ~values & cand[i]) != 0) {
            node.allowed[cells[i]] &= values;
            changed = true;
          }
        }
      }
    }
    return true;
  }

  // For each value and two kinds of unit: every k units of one kind that
  // must hold it and can take it only in k units of the other kind give it
  // to those (fewer: no filling), whose other positions lose it.
  bool hallPerValue(Node& node, bool& changed) const {
    for (int v = 1; v <= 9; ++v) {
      const Mask bit = Mask(1u << (v - 1));
      for (const auto& [from, to] : {std::pair{0, 9}, std::pair{9, 0}, std::pair{0, 18},
                                     std::pair{18, 0}, std::pair{9, 18}, std::pair{18, 9}}) {
        // The units of kind `from` that still need v, and for each the units
        // of kind `to` where it can go.
        std::array<int, 9> needing{};
        std::array<std::uint32_t, 9> reach{};
        int n = 0;
        for (int i = 0; i < 9; ++i) {
          const int u = from + i;
          if ((node.mustHold[u] & bit) == 0 || (placedIn(node, u) & bit) != 0) {
            continue;
          }
          needing[n] = u;
          for (const int p : units().positions[u]) {
            if (openAt(node, p) && (candidates(node, p) & bit) != 0) {
              for (const int w : units().of[p]) {
                if (w >= to && w < to + 9) {
                  reach[n] |= 1u << (w - to);
                }
              }
            }
          }
          ++n;
        }
        for (int subset = 1; subset < (1 << n); ++subset) {
          const std::uint32_t reached = unionOf(subset, reach);
          const int k = __builtin_popcount(unsigned(subset));
          if (__builtin_popcount(reached) < k) {
            return false;
          }
          if (__builtin_popcount(reached) > k) {
            continue;
          }
          for (int j = 0; j < 9; ++j) {
            if ((reached >> j & 1) == 0) {
              continue;
            }
            const int w = to + j;
            if ((node.mustHold[w] & bit) == 0) {
              node.mustHold[w] |= bit;
              changed = true;
            }
            for (const int p : units().positions[w]) {
              bool inSubset = false;
              for (int i = 0; i < n; ++i) {
                if (subset >> i & 1) {
                  for (const int x : units().of[p]) {
                    inSubset = inSubset || x == needing[i];
                  }
                }
              }
              if (!inSubset && openAt(node, p) && (node.allowed[p] & bit) != 0) {
                node.allowed[p] &= Mask(~bit);
                changed = true;
              }
            }
          }
        }
      }
    }
    return true;
  }

  void run(Node node) {
    if (result.fillings >= limit || !result.finished) {
      return;
    }
    if (stepsLeft-- == 0) {
      result.finished = false;
      return;
    }
    if (!narrow(node)) {
      return;
    }
    int best = 0, bestCount = 10;
    for (int p = 1; p <= 81; ++p) {
      if (openAt(node, p)) {
        const int count = __builtin_popcount(candidates(node, p));
        if (count < bestCount) {
          best = p, bestCount = count;
        }
      }
    }
    if (best == 0) {
      if (result.fillings++ == 0) {
        result.first = givens;
        for (int p = 1; p <= 81; ++p) {
          if (open[p]) {
            result.first[p] = static_cast<float>(node.value[p]);
          }
        }
      }
      return;
    }
    const Mask c = candidates(node, best);
    for (int v = 1; v <= 9; ++v) {
      if ((c >> (v - 1) & 1) != 0) {
        Node branch = node;
        branch.value[best] = v;
        run(branch);
      }
    }
  }
};

// The count's first node for `givens`, with the values of `fixed` (0 where
// none) placed at open positions.
Node firstNode(const Givens& givens, const std::array<bool, 82>& open,
               const std::array<int, 82>& fixed) {
  Node node;
  const Cells cells = cellsOf(givens);
  for (int p = 1; p <= 81; ++p) {
    node.allowed[p] = Mask(0x1FF & ~cells.givenMask[p]);
    node.value[p] = open[p] ? fixed[p] : 0;
  }
  for (int u = 0; u < 27; ++u) {
    Mask seen = 0;
    bool distinctWhole = true;
    for (const int p : units().positions[u]) {
      if (open[p]) {
        continue;
      }
      const Mask bit = isWhole(givens[p]) ? Mask(1u << (static_cast<int>(givens[p]) - 1)) : 0;
      distinctWhole = distinctWhole && bit != 0 && (seen & bit) == 0;
      seen |= bit;
    }
    node.mustHold[u] = distinctWhole ? Mask(0x1FF & ~seen) : 0;
  }
  return node;
}

PlainCount countWithFixed(const Givens& givens, const std::array<int, 82>& fixed, int limit,
                          std::uint64_t stepBudget) {
  std::array<bool, 82> open{};
  for (int p = 1; p <= 81; ++p) {
    open[p] = givens[p] == 0;
  }
  HallCounter counter{givens, open, limit, stepBudget};
  const Node first = firstNode(givens, open, fixed);
  for (int p = 1; p <= 81; ++p) {
    // A fixed value must differ from the givens and other fixed values of
    // its units.
    if (fixed[p] != 0) {
      Node without = first;
      without.value[p] = 0;
      if ((counter.candidates(without, p) >> (fixed[p] - 1) & 1) == 0) {
        return counter.result;
      }
    }
  }
  counter.run(first);
  return counter.result;
}

}  // namespace

PlainCount countFillingsByHall(const Givens& givens, int limit, std::uint64_t stepBudget) {
  return countWithFixed(givens, std::array<int, 82>{}, limit, stepBudget);
}

PlainFirst firstFillingByHall(const Givens& givens, std::uint64_t stepBudget) {
  std::array<int, 82> fixed{};
  const PlainCount any = countWithFixed(givens, fixed, 1, stepBudget);
  if (!any.finished || any.fillings == 0) {
    return {any.finished, false, {}};
  }
  Filling witness = any.first;
  for (int p = 1; p <= 81; ++p) {
    if (givens[p] != 0) {
      continue;
    }
    // Every filling with the values fixed so far holds one of the values
    // below the witness's here, or the witness's own.
    for (int v = 1; v < static_cast<int>(witness[p]); ++v) {
      fixed[p] = v;
      const PlainCount trial = countWithFixed(givens, fixed, 1, stepBudget);
      if (!trial.finished) {
        return {false, false, {}};
      }
      if (trial.fillings != 0) {
        witness = trial.first;
        break;
      }
    }
    fixed[p] = static_cast<int>(witness[p]);
  }
  return {true, true, witness};
}

}  // namespace sudoku::test
