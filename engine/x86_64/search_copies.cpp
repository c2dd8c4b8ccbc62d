// The choice between the two copies of the search on x86-64: the one with the
// bit-count instruction where the processor has it, the baseline elsewhere.
#include "engine/search_copies.h"

#include <cpuid.h>

#include "engine/contract.h"
#include "engine/search.h"

namespace sudoku {

namespace {

// The processor's own answer: leaf 1 of the identification instruction,
// bit 23 of ECX. The bit-count instruction uses no register that the system
// must save, so that bit is the whole answer. __builtin_cpu_supports would
// answer from a table that the compiler's runtime fills at every process
// start with a dozen such queries, each a trap to the hypervisor on a
// virtual machine (some 40 microseconds of every run there).
bool processorCountsBits() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_POPCNT) != 0;
}

}  // namespace

bool hasBitCountInstruction() {
  // Asked once, on the first call that needs it.
  static const bool has = processorCountsBits();
  return has;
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
