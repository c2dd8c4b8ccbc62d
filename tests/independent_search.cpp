#include "independent_search.h"

#include <bit>

namespace sudoku::testing {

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

}  // namespace sudoku::testing
