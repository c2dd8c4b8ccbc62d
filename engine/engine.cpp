// The library's functions (sudoku/engine.h): the checks of their input, the
// probes made into the one the search polls, and the answers in each form.
#include "sudoku/engine.h"

#include <algorithm>
#include <stdexcept>

#include "engine/search.h"

namespace sudoku::engine {

namespace {

// The C++ probe as the search polls it; an empty step never stops.
Probe probeOf(const BreakProbe& probe) {
  if (probe.trigger == nullptr || !probe.step) {
    return Probe{};
  }
  return Probe{
      probe.trigger,
      [](const void* step) { return (*static_cast<const std::function<bool()>*>(step))(); },
      &probe.step};
}

// Whether every cell is 0 to 9: one pass, its largest cell.
bool validCells(const Grid& puzzle) {
  std::uint8_t largest = 0;
  for (const std::uint8_t cell : puzzle) {
    largest = std::max(largest, cell);
  }
  return largest <= 9;
}

// A value given twice in a unit leaves no filling (the rule of the field's
// tools), where the search of odd givens would let such givens be: the
// search of a puzzle sees that as it starts its grid.
Answer firstFillingBy(const Grid& puzzle, const Probe& probe, SearchCopy copy) {
  if (!validCells(puzzle)) {
    return Answer{Outcome::invalid, {}};
  }
  Answer answer;
  try {
    if (!runFirstFillingOfPuzzle(copy, puzzle, probe, answer.filling)) {
      return Answer{};
    }
  } catch (const SearchStopped&) {
    return Answer{Outcome::stopped, {}};
  }
  answer.outcome = Outcome::found;
  return answer;
}

Answer firstFillingOfGivensBy(const Givens& givens, const Probe& probe, SearchCopy copy) {
  Answer answer;
  try {
    answer.outcome =
        runFirstFilling(copy, givens, probe, answer.filling) ? Outcome::found : Outcome::none;
  } catch (const SearchStopped&) {
    return Answer{Outcome::stopped, {}};
  }
  return answer;
}

// std::nullopt when stopped; REQUIRES: the cells are 0 to 9.
std::optional<std::uint64_t> countBy(const Grid& puzzle, std::uint64_t limit, const Probe& probe,
                                     SearchCopy copy) {
  try {
    return runCount(copy, puzzle, limit, probe);
  } catch (const SearchStopped&) {
    return std::nullopt;
  }
}

// The C probe as the search polls it; NULL, and a probe without a step,
// never stop.
Probe probeOf(const sudoku_break_probe* probe) {
  if (probe == nullptr || probe->trigger == nullptr || probe->step == nullptr) {
    return Probe{};
  }
  return Probe{probe->trigger,
               [](const void* context) {
                 const auto* c = static_cast<const sudoku_break_probe*>(context);
                 return c->step(c->context) != 0;
               },
               probe};
}

int resultOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::none:
      return SUDOKU_NONE;
    case Outcome::found:
      return SUDOKU_FOUND;
    case Outcome::stopped:
      return SUDOKU_STOPPED;
    case Outcome::invalid:
      break;
  }
  return SUDOKU_INVALID;
}

void copyFilling(const Answer& answer, unsigned char filling[81]) {
  if (answer.outcome == Outcome::found) {
    for (int cell = 0; cell < SUDOKU_CELLS; ++cell) {
      filling[cell] = answer.filling[cell];
    }
  }
}

}  // namespace

Answer firstFilling(const Grid& puzzle, const BreakProbe& probe, SearchCopy copy) {
  return firstFillingBy(puzzle, probeOf(probe), copy);
}

Answer firstFillingOfGivens(const Givens& givens, const BreakProbe& probe, SearchCopy copy) {
  return firstFillingOfGivensBy(givens, probeOf(probe), copy);
}

std::optional<std::uint64_t> countFillings(const Grid& puzzle, std::uint64_t limit,
                                           const BreakProbe& probe, SearchCopy copy) {
  if (!validCells(puzzle)) {
    throw std::invalid_argument("sudoku::engine::countFillings: a cell above 9");
  }
  return countBy(puzzle, limit, probeOf(probe), copy);
}

Answer firstFilling(const Grid& puzzle, const BreakProbe& probe) {
  return firstFilling(puzzle, probe, fastestCopy());
}

Answer firstFillingOfGivens(const Givens& givens, const BreakProbe& probe) {
  return firstFillingOfGivens(givens, probe, fastestCopy());
}

std::optional<std::uint64_t> countFillings(const Grid& puzzle, std::uint64_t limit,
                                           const BreakProbe& probe) {
  return countFillings(puzzle, limit, probe, fastestCopy());
}

}  // namespace sudoku::engine

using sudoku::engine::Answer;
using sudoku::engine::Givens;
using sudoku::engine::Grid;

extern "C" int sudoku_first_filling(const unsigned char puzzle[81], unsigned char filling[81],
                                    const sudoku_break_probe* probe) {
  Grid cells;
  for (int cell = 0; cell < SUDOKU_CELLS; ++cell) {
    cells[cell] = puzzle[cell];
  }
  const Answer answer =
      sudoku::engine::firstFillingBy(cells, sudoku::engine::probeOf(probe), sudoku::fastestCopy());
  sudoku::engine::copyFilling(answer, filling);
  return sudoku::engine::resultOf(answer.outcome);
}

extern "C" long long sudoku_count_fillings(const unsigned char puzzle[81], long long limit,
                                           const sudoku_break_probe* probe) {
  Grid cells;
  for (int cell = 0; cell < SUDOKU_CELLS; ++cell) {
    cells[cell] = puzzle[cell];
  }
  if (!sudoku::engine::validCells(cells) || limit < 1) {
    return SUDOKU_INVALID;
  }
  const std::optional<std::uint64_t> count =
      sudoku::engine::countBy(cells, static_cast<std::uint64_t>(limit),
                              sudoku::engine::probeOf(probe), sudoku::fastestCopy());
  return count ? static_cast<long long>(*count) : static_cast<long long>(SUDOKU_STOPPED);
}

extern "C" int sudoku_first_filling_of_givens(const float givens[81], unsigned char filling[81],
                                              const sudoku_break_probe* probe) {
  Givens cells;
  for (int cell = 0; cell < SUDOKU_CELLS; ++cell) {
    cells[cell] = givens[cell];
  }
  const Answer answer = sudoku::engine::firstFillingOfGivensBy(
      cells, sudoku::engine::probeOf(probe), sudoku::fastestCopy());
  sudoku::engine::copyFilling(answer, filling);
  return sudoku::engine::resultOf(answer.outcome);
}
