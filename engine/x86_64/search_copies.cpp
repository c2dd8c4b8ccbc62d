// The choice between the two copies of the search on x86-64: the one with the
// bit-count instruction where the processor has it, the baseline elsewhere.
#include "engine/search_copies.h"

#include <cpuid.h>

#include "engine/contract.h"
#include "engine/search.h"

namespace sudoku {

// Asked once, with the one CPUID leaf that tells. __builtin_cpu_supports
// would link the compiler's processor table, whose start-up constructor
// asks a dozen leaves in every run; under a hypervisor each costs
// microseconds.
bool hasBitCountInstruction() {
  static const bool has = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_POPCNT) != 0;
  }();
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

std::uint64_t runCount(SearchCopy copy, const engine::Givens& givens, std::uint64_t limit,
                       const Probe& probe) {
  SUDOKU_ENGINE_REQUIRE(copy != SearchCopy::withBitCount || hasBitCountInstruction());
  return copy == SearchCopy::withBitCount ? with_bit_count::countFillings(givens, limit, probe)
                                          : baseline::countFillings(givens, limit, probe);
}

}  // namespace sudoku
