// The search on processors other than x86-64: one copy, the baseline, for
// either SearchCopy (no processor here has the x86-64 bit-count instruction).
#include "engine/search_copies.h"

#include "engine/search.h"

namespace sudoku {

bool hasBitCountInstruction() {
  return false;
}

SearchCopy fastestCopy() {
  return SearchCopy::baseline;
}

bool runFirstFilling(SearchCopy, const engine::Givens& givens, const Probe& probe,
                     engine::Grid& filling) {
  return baseline::firstFillingOfGivens(givens, probe, filling);
}

bool runFirstFillingOfPuzzle(SearchCopy, const engine::Grid& puzzle, const Probe& probe,
                             engine::Grid& filling) {
  return baseline::firstFillingOfPuzzle(puzzle, probe, filling);
}

std::uint64_t runCount(SearchCopy, const engine::Grid& puzzle, std::uint64_t limit,
                       const Probe& probe) {
  return baseline::countFillings(puzzle, limit, probe);
}

}  // namespace sudoku
