#include "independent_search.h"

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

Mask candidatesOf(const Cells& cells, int p) {
  Mask used = cells.givenMask[p];
  for (int q = 1; q <= 81; ++q) {
    if (q != p && cells.open[q] && cells.value[q] != 0 && sameUnit(p, q)) {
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

struct Counter {
  const Givens& givens;
  int limit;
  std::uint64_t stepsLeft;
  PlainCount result{true, 0, {}};

  void run(Cells& cells) {
    if (result.fillings >= limit || !result.finished) {
      return;
    }
    if (stepsLeft-- == 0) {
      result.finished = false;
      return;
    }
    int best = 0, bestCount = 10;
    Mask bestMask = 0;
    for (int p = 1; p <= 81; ++p) {
      if (cells.open[p] && cells.value[p] == 0) {
        const Mask m = candidatesOf(cells, p);
        const int n = __builtin_popcount(m);
        if (n < bestCount) {
          best = p, bestCount = n, bestMask = m;
        }
      }
    }
    if (best == 0) {
      if (result.fillings++ == 0) {
        result.first = fillingOf(givens, cells);
      }
      return;
    }
    for (int v = 1; v <= 9; ++v) {
      if ((bestMask >> (v - 1) & 1) != 0) {
        cells.value[best] = v;
        run(cells);
        cells.value[best] = 0;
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
