// The choice between the two copies of the search on x86-64: the one with the
// bit-count instruction where the processor has it, the baseline elsewhere.
#include "engine/search_copies.h"

#include "engine/contract.h"
#include "engine/search.h"

namespace sudoku {

bool hasBitCountInstruction() {
  return __builtin_cpu_supports("popcnt");
}

SearchCopy fastestCopy() {
  return hasBitCountInstruction() ? SearchCopy::withBitCount : SearchCopy::baseline;
}

bool runFirstFilling(SearchCopy copy, const engine::Givens& givens, const Probe& probe,
                     engine::Grid& filling) {
  SUDOKU_ENGINE_REQUIRE(copy != SearchCopy::withBitCount || hasBitCountInstruction());
  return copy == SearchCopy::withBitCount
             ? with_bit_count::firstFillingOfGivens(givens, probe, filling)
             : baseline::firstFillingOfGivens(givens, probe, filling);
}

bool runFirstFillingOfPuzzle(SearchCopy copy, const engine::Grid& puzzle, const Probe& probe,
                             engine::Grid& filling) {
  SUDOKU_ENGINE_REQUIRE(copy != SearchCopy::withBitCount || hasBitCountInstruction());
  return copy == SearchCopy::withBitCount
             ? with_bit_count::firstFillingOfPuzzle(puzzle, probe, filling)
             : baseline::firstFillingOfPuzzle(puzzle, probe, filling);
}

std::uint64_t runCount(SearchCopy copy, const engine::Grid& puzzle, std::uint64_t limit,
                       const Probe& probe) {
  SUDOKU_ENGINE_REQUIRE(copy != SearchCopy::withBitCount || hasBitCountInstruction());
  return copy == SearchCopy::withBitCount ? with_bit_count::countFillings(puzzle, limit, probe)
                                          : baseline::countFillings(puzzle, limit, probe);
}

}  // namespace sudoku
