#include "solver/search.h"

#include <array>
#include <cstdint>

namespace sudoku {

namespace {

using Mask = std::uint16_t;  // bit v - 1 stands for the value v
constexpr Mask kAllValues = 0x1FF;

int boxOf(int row, int column) { return boxStart(row) + boxStart(column) / 3; }

// The whole number 1 to 9 that a given excludes from its units, or 0 when the
// given is not such a number (2.5, 10, -3 exclude nothing: no candidate ever
// equals them).
int excludedValue(float given) {
  for (int v = 1; v <= 9; ++v) {
    if (given == static_cast<float>(v)) {
      return v;
    }
  }
  return 0;
}

void writeEndState(PuzzleState& state, bool found, const std::array<int, 82>& placed) {
  for (int p = 1; p <= kLastPosition; ++p) {
    if (state.marks[p] == kGivenMark) {
      continue;
    }
    const float value = found ? static_cast<float>(placed[p]) : 0.0f;
    const float mark = found ? kPlacedMark : kEmptyMark;
    state.values[p] = value;
    state.marks[p] = mark;
    state.gridValues[rowOf(p)][columnOf(p)] = value;
    state.gridMarks[rowOf(p)][columnOf(p)] = mark;
  }
  state.heading = found ? kSolvedHeading : kUnsolvedHeading;
  state.resultColour = found ? state.solvedColour : state.blankColour;
}

}  // namespace

void solvePuzzle(PuzzleState& state, const StatementCheck& checkStatement) {
  std::array<Mask, 10> rowUsed{}, columnUsed{}, boxUsed{};
  std::array<int, 82> open{};  // the non-given positions in ascending order
  int openCount = 0;
  for (int p = 1; p <= kLastPosition; ++p) {
    const int r = rowOf(p), c = columnOf(p);
    if (state.marks[p] != kGivenMark) {
      open[openCount++] = p;
      continue;
    }
    if (const int v = excludedValue(state.values[p]); v != 0) {
      const Mask bit = Mask(1u << (v - 1));
      rowUsed[r] |= bit;
      columnUsed[c] |= bit;
      boxUsed[boxOf(r, c)] |= bit;
    }
  }

  // Depth-first over the open positions in order, candidates ascending: the
  // first complete filling met is the lexicographically first one.
  std::array<int, 82> placed{};
  int depth = 0;
  while (depth >= 0 && depth < openCount) {
    checkStatement();
    const int p = open[depth], r = rowOf(p), c = columnOf(p), b = boxOf(r, c);
    if (placed[p] != 0) {  // back at this cell: take its value out again
      const Mask bit = Mask(1u << (placed[p] - 1));
      rowUsed[r] &= ~bit;
      columnUsed[c] &= ~bit;
      boxUsed[b] &= ~bit;
    }
    const Mask free = kAllValues & ~(rowUsed[r] | columnUsed[c] | boxUsed[b]);
    const Mask later = free & Mask(kAllValues << placed[p]);  // candidates above the current one
    if (later == 0) {
      placed[p] = 0;
      --depth;
      continue;
    }
    const Mask bit = later & Mask(-later);
    placed[p] = __builtin_ctz(bit) + 1;
    rowUsed[r] |= bit;
    columnUsed[c] |= bit;
    boxUsed[b] |= bit;
    ++depth;
  }
  writeEndState(state, depth == openCount, placed);
}

}  // namespace sudoku
