// The search behind the library's functions, by compiled copy: what
// engine.cpp calls, and what tests call to run both copies.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/break_probe.h"
#include "sudoku/engine.h"

namespace sudoku {

// On x86-64 the search is compiled twice: for every such processor, and with
// the bit-count instruction that most of them have. The library runs the
// second where the processor has it (hasBitCountInstruction); the forms below
// run the copy named, so that tests run both. Other processors have the first
// copy alone, and hasBitCountInstruction is false there. REQUIRES for
// withBitCount: hasBitCountInstruction().
enum class SearchCopy { baseline, withBitCount };
bool hasBitCountInstruction();
// withBitCount where the processor has the instruction, else baseline.
SearchCopy fastestCopy();

// The copies' searches (search_copies.h) on the copy named.
bool runFirstFilling(SearchCopy copy, const engine::Givens& givens, const Probe& probe,
                     engine::Grid& filling);
bool runFirstFillingOfPuzzle(SearchCopy copy, const engine::Grid& puzzle, const Probe& probe,
                             engine::Grid& filling);
std::uint64_t runCount(SearchCopy copy, const engine::Grid& puzzle, std::uint64_t limit,
                       const Probe& probe);

}  // namespace sudoku

namespace sudoku::engine {

// The library's functions on the copy named (the header's forms run
// fastestCopy()).
Answer firstFilling(const Grid& puzzle, const BreakProbe& probe, SearchCopy copy);
Answer firstFillingOfGivens(const Givens& givens, const BreakProbe& probe, SearchCopy copy);
std::optional<std::uint64_t> countFillings(const Grid& puzzle, std::uint64_t limit,
                                           const BreakProbe& probe, SearchCopy copy);

}  // namespace sudoku::engine
