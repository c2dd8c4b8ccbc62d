/* The sudoku engine: the first filling of a puzzle in reading order, the
 * number of its fillings up to a limit, and the same search for puzzles
 * whose givens follow no rule. This header is the whole of the library's
 * interface and its reference; it knows no screen, file or program state.
 *
 * A puzzle is 81 cells in reading order (row 1 columns 1 to 9, then row 2,
 * and so on), 0 for an empty cell and 1 to 9 for a given. A filling gives
 * every cell a value 1 to 9 so that each row, column and 3x3 box holds each
 * value once. Fillings are ordered as strings of their 81 digits: the first
 * filling is the lexicographically smallest.
 *
 * Use from C (link with `pkg-config --libs sudoku-engine`, or the CMake
 * target Sudoku::engine of find_package(SudokuEngine)):
 *
 *     #include <stdio.h>
 *     #include <sudoku/engine.h>
 *
 *     unsigned char puzzle[SUDOKU_CELLS] = {0};  // an empty grid
 *     unsigned char filling[SUDOKU_CELLS];
 *     puzzle[0] = 5;
 *     if (sudoku_first_filling(puzzle, filling, NULL) == SUDOKU_FOUND) {
 *       for (int i = 0; i < SUDOKU_CELLS; ++i) putchar('0' + filling[i]);
 *     }
 *     int unique = sudoku_count_fillings(puzzle, 2, NULL) == 1;  // 0, 1 or 2 fillings
 *
 * and from C++:
 *
 *     sudoku::engine::Grid puzzle{};
 *     puzzle[0] = 5;
 *     const sudoku::engine::Answer answer = sudoku::engine::firstFilling(puzzle);
 *     if (answer.outcome == sudoku::engine::Outcome::found) { ... answer.filling ... }
 *     const bool unique = sudoku::engine::countFillings(puzzle, 2) == 1;
 *
 * Every function is reentrant: calls on different threads share nothing.
 * A search holds no memory on the heap and nothing to clean up, so a break
 * probe (below) may end it at any of its steps.
 */
#ifndef SUDOKU_ENGINE_H
#define SUDOKU_ENGINE_H

#include <signal.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { SUDOKU_CELLS = 81 };

/* What a search returned. */
enum sudoku_result {
  SUDOKU_NONE = 0,     /* the puzzle has no filling */
  SUDOKU_FOUND = 1,    /* the filling was written */
  SUDOKU_STOPPED = -1, /* the break probe stopped the search */
  SUDOKU_INVALID = -2  /* a cell outside 0-9, or a limit below 1 */
};

/* A way to stop a long search, from a signal handler or another thread.
 * Between its steps the search reads *trigger when trigger is non-null;
 * when it is non-zero, the search calls step(context), and a step that
 * returns non-zero stops the search, which then returns SUDOKU_STOPPED. A
 * step that returns zero lets it go on (the next step with the trigger set
 * calls it again). A zero-initialised probe, like a NULL one, never stops.
 * Reading the trigger is one load per step: a search with the trigger
 * clear runs as fast as one without a probe. */
typedef struct sudoku_break_probe {
  const volatile sig_atomic_t* trigger;
  int (*step)(void* context);
  void* context;
} sudoku_break_probe;

/* The first filling of `puzzle` (81 cells, 0 empty, 1-9 given) in reading
 * order. SUDOKU_FOUND: `filling` holds it, givens included (81 values 1-9).
 * SUDOKU_NONE: there is none; a value given twice in a row, column or box
 * leaves none, as in the field's tools. SUDOKU_STOPPED, SUDOKU_INVALID: as
 * above. `filling` is written on SUDOKU_FOUND only; it may be `puzzle`
 * itself. `probe` may be NULL. */
int sudoku_first_filling(const unsigned char puzzle[81], unsigned char filling[81],
                         const sudoku_break_probe* probe);

/* The number of fillings of `puzzle`, counted up to `limit`: the smaller of
 * the count and the limit, so that a limit of 2 tells none (0), one (1) or
 * several (2). SUDOKU_STOPPED (-1) when the probe stopped the count,
 * SUDOKU_INVALID (-2) for a cell outside 0-9 or a limit below 1. A value given
 * twice in a unit leaves no filling (0). The count takes time in proportion
 * to the fillings it counts: a limit of 2 costs about what the first filling
 * does. `probe` may be NULL. */
long long sudoku_count_fillings(const unsigned char puzzle[81], long long limit,
                                const sudoku_break_probe* probe);

/* The search with a rule of its own for odd givens. givens[i] == 0 is an
 * open cell; any other value (2.5, -58, 100, NaN, a value repeated in a
 * unit) is a given kept as it is. Only open cells must differ from every
 * other cell of their row, column and box: givens are never tested against
 * one another, and a given that is not a whole 1-9 excludes nothing.
 * SUDOKU_FOUND: `filling` holds the open cells' values 1-9 and 0 at the
 * givens. SUDOKU_NONE, SUDOKU_STOPPED as above; `probe` may be NULL. */
int sudoku_first_filling_of_givens(const float givens[81], unsigned char filling[81],
                                   const sudoku_break_probe* probe);

#ifdef __cplusplus
} /* extern "C" */

#include <array>
#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>

/* The same searches for C++ callers, with values instead of pointers. */
namespace sudoku::engine {

using Grid = std::array<std::uint8_t, SUDOKU_CELLS>;  // 0 empty, 1-9
using Givens = std::array<float, SUDOKU_CELLS>;       // 0 open, any other value a given

// The C probe's meaning: when trigger is set and *trigger is non-zero
// between two steps of the search, step() runs. It returns true to stop the
// search (Outcome::stopped, or no count), false to let it go on; or it
// throws, and the exception leaves the search call as it is (the search
// holds nothing to clean up). An empty step never stops.
struct BreakProbe {
  const volatile std::sig_atomic_t* trigger = nullptr;
  std::function<bool()> step;
};

enum class Outcome { none, found, stopped, invalid };

struct Answer {
  Outcome outcome = Outcome::none;
  Grid filling{};  // on Outcome::found, as the C functions write it; zeros otherwise
};

// sudoku_first_filling: found (the whole filling), none, stopped, or invalid
// for a cell above 9.
Answer firstFilling(const Grid& puzzle, const BreakProbe& probe = {});

// sudoku_first_filling_of_givens: found (the open cells' values, 0 at
// givens), none or stopped.
Answer firstFillingOfGivens(const Givens& givens, const BreakProbe& probe = {});

// sudoku_count_fillings: min(count, limit), or nullopt when the probe
// stopped the count; a limit of 0 counts nothing. Throws
// std::invalid_argument for a cell above 9.
std::optional<std::uint64_t> countFillings(const Grid& puzzle, std::uint64_t limit,
                                           const BreakProbe& probe = {});

}  // namespace sudoku::engine

#endif /* __cplusplus */

#endif /* SUDOKU_ENGINE_H */
