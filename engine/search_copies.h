// The copies of the search that search.cpp is compiled into: one for every
// processor, and on x86-64 one with the bit-count instruction. The library's
// functions (engine.cpp, through search_choice.cpp in the platform folder)
// choose between them.
#pragma once

#include <cstdint>

#include "engine/break_probe.h"
#include "engine/copy_namespace.h"
#include "sudoku/engine.h"

namespace sudoku::baseline {
// The first filling of `givens` by the library's rule for odd givens
// (sudoku_first_filling_of_givens): true when found, with `filling` holding
// the open cells' values 1 to 9 and 0 at the givens; false when there is
// none (`filling` all 0). Left by SearchStopped when the probe stops it.
bool firstFillingOfGivens(const engine::Givens& givens, const Probe& probe, engine::Grid& filling);
// The first filling of `puzzle` (sudoku_first_filling): true when found,
// with `filling` holding all 81 values 1 to 9; false when there is none, as
// when a unit holds a value twice (`filling` untouched). REQUIRES: every
// cell is 0 to 9. Left by SearchStopped when the probe stops it.
bool firstFillingOfPuzzle(const engine::Grid& puzzle, const Probe& probe, engine::Grid& filling);
// The number of fillings of `puzzle` up to `limit`, 0 when a unit holds a
// value twice. REQUIRES: every cell is 0 to 9.
std::uint64_t countFillings(const engine::Grid& puzzle, std::uint64_t limit, const Probe& probe);
}  // namespace sudoku::baseline

namespace sudoku::with_bit_count {
// The same search with the bit-count instruction. REQUIRES:
// hasBitCountInstruction(); built on x86-64 only.
bool firstFillingOfGivens(const engine::Givens& givens, const Probe& probe, engine::Grid& filling);
bool firstFillingOfPuzzle(const engine::Grid& puzzle, const Probe& probe, engine::Grid& filling);
std::uint64_t countFillings(const engine::Grid& puzzle, std::uint64_t limit, const Probe& probe);
}  // namespace sudoku::with_bit_count
