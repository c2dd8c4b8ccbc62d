// TEMPORARY: the part of the engine's public header that the generator uses,
// over the program's current search, until engine/ lands with the real
// header of this name. Delete this folder then; nothing else changes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace sudoku::engine {

using Grid = std::array<std::uint8_t, 81>;  // 0 empty, 1-9

enum class Outcome { none, found, stopped };
struct Answer {
  Outcome outcome;
  Grid filling;
};

// The lexicographically first filling in reading order, or none.
// REQUIRES: no value given twice in a unit (the program's search never tests
// givens against one another).
Answer firstFilling(const Grid& puzzle);

// The number of fillings up to `limit`. REQUIRES: as firstFilling.
std::optional<std::uint64_t> countFillings(const Grid& puzzle, std::uint64_t limit);

}  // namespace sudoku::engine
