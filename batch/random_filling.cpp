#include "batch/random_filling.h"

#include <array>
#include <bit>
#include <cstdint>

namespace sudoku::batch {
namespace {

// Candidate sets are nine bits, bit v - 1 for value v.
constexpr std::uint16_t kAllValues = 0x1ff;

struct FillState {
  engine::Grid grid{};
  std::array<std::uint16_t, 9> rowUsed{}, columnUsed{}, boxUsed{};
};

constexpr int boxOf(int cell) {
  return cell / 27 * 3 + cell % 9 / 3;
}

std::uint16_t candidates(const FillState& state, int cell) {
  return kAllValues &
         ~(state.rowUsed[cell / 9] | state.columnUsed[cell % 9] | state.boxUsed[boxOf(cell)]);
}

void place(FillState& state, int cell, int value) {
  const auto bit = static_cast<std::uint16_t>(1u << (value - 1));
  state.grid[cell] = static_cast<std::uint8_t>(value);
  state.rowUsed[cell / 9] ^= bit;
  state.columnUsed[cell % 9] ^= bit;
  state.boxUsed[boxOf(cell)] ^= bit;
}

void unplace(FillState& state, int cell) {
  place(state, cell, state.grid[cell]);  // the bits flip back
  state.grid[cell] = 0;
}

// Fills the open cells, the one with the fewest candidates first (the lowest
// such cell, so that the order depends on the grid alone), trying its values
// in a random order. From the empty grid it takes back about two values a
// filling, on average.
bool fillFrom(FillState& state, Random& random) {
  int best = -1;
  int bestCount = 10;
  for (int cell = 0; cell < 81; ++cell) {
    if (state.grid[cell] == 0) {
      const int count = std::popcount(candidates(state, cell));
      if (count < bestCount) {
        best = cell;
        bestCount = count;
        if (count <= 1) {
          break;
        }
      }
    }
  }
  if (best < 0) {
    return true;
  }
  std::array<int, 9> values{};
  int n = 0;
  for (std::uint16_t set = candidates(state, best); set != 0; set &= set - 1) {
    values[n++] = std::countr_zero(set) + 1;
  }
  random.shuffle(std::span<int>(values.data(), n));
  for (int i = 0; i < n; ++i) {
    place(state, best, values[i]);
    if (fillFrom(state, random)) {
      return true;
    }
    unplace(state, best);
  }
  return false;
}

}  // namespace

engine::Grid randomFilling(Random& random) {
  FillState state;
  fillFrom(state, random);
  return state.grid;
}

}  // namespace sudoku::batch
