// The engine's public functions (sudoku/engine.h), in their C and C++ forms:
// what each answers for puzzles with a filling, none, repeated givens and
// bad cells, the counts up to a limit against the independent count, the
// odd givens against the program's path, and the break probe.
#include <gtest/gtest.h>
#include <sudoku/engine.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include "program/solve_puzzle.h"
#include "tests/case_table.h"
#include "tests/independent_search.h"
#include "tests/test_puzzles.h"

namespace sudoku::test {
namespace {

using Cells = std::array<unsigned char, SUDOKU_CELLS>;

Cells cellsOf(const Givens& givens) {
  Cells cells{};
  for (int p = 1; p <= 81; ++p) {
    cells[p - 1] = static_cast<unsigned char>(givens[p]);
  }
  return cells;
}

engine::Grid gridOf(const Cells& cells) {
  engine::Grid grid{};
  std::copy(cells.begin(), cells.end(), grid.begin());
  return grid;
}

std::string digits(const Cells& cells) {
  std::string text;
  for (const unsigned char c : cells) {
    text += static_cast<char>('0' + c);
  }
  return text;
}

std::string digits(const Filling& filling) {
  std::string text;
  for (int p = 1; p <= 81; ++p) {
    text += static_cast<char>('0' + static_cast<int>(filling[p]));
  }
  return text;
}

// Row 1 holds 1 to 8 and the 9 of box 3 sits in row 2: the last cell of row
// 1 can take nothing, though no unit repeats a given.
Givens noFillingPuzzle() {
  return givensAt({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {18, 9}});
}

struct FixedCase {
  const char* what;
  Givens puzzle;
  int result;        // of sudoku_first_filling
  long long counts;  // of sudoku_count_fillings with limit 10
  int ofGivens;      // of sudoku_first_filling_of_givens
};

// The answers of every form on the puzzles that pin them; the fillings are
// those of the plain search in reading order.
TEST(EngineApi, AnswersFoundNoneAndRepeatedGivensInBothForms) {
  Givens full = givensFromLine(
      "123456789456789123789123456214365897365897214897214365531642978642978531978531642");
  Givens repeated = givensAt({{1, 5}, {2, 5}});
  Givens repeatedInBox = givensAt({{1, 7}, {11, 7}});
  forEachCase(
      std::initializer_list<FixedCase>{
          {"an empty grid", Givens{}, SUDOKU_FOUND, 10, SUDOKU_FOUND},
          {"a whole filling", full, SUDOKU_FOUND, 1, SUDOKU_FOUND},
          {"distinct givens without a filling", noFillingPuzzle(), SUDOKU_NONE, 0, SUDOKU_NONE},
          // Whole givens repeated leave no filling by either rule: eight rows
          // need a 5, seven columns can take one (the odd rule differs only
          // with odd givens beside, OddGivensGiveTheProgramsAnswer).
          {"a value given twice in a row", repeated, SUDOKU_NONE, 0, SUDOKU_NONE},
          {"a value given twice in a box", repeatedInBox, SUDOKU_NONE, 0, SUDOKU_NONE},
      },
      [](const FixedCase& c) {
        const Cells puzzle = cellsOf(c.puzzle);
        Cells filling{};
        ASSERT_EQ(sudoku_first_filling(puzzle.data(), filling.data(), nullptr), c.result);
        EXPECT_EQ(sudoku_count_fillings(puzzle.data(), 10, nullptr), c.counts);
        const engine::Answer answer = engine::firstFilling(gridOf(puzzle));
        EXPECT_EQ(answer.outcome,
                  c.result == SUDOKU_FOUND ? engine::Outcome::found : engine::Outcome::none);
        EXPECT_EQ(engine::countFillings(gridOf(puzzle), 10), std::uint64_t(c.counts));
        if (c.result == SUDOKU_FOUND) {
          const PlainFirst plain = firstFillingPlainly(c.puzzle, 1000000);
          ASSERT_TRUE(plain.finished && plain.found);
          EXPECT_EQ(digits(filling), digits(plain.filling));
          EXPECT_TRUE(std::equal(filling.begin(), filling.end(), answer.filling.begin()));
        }

        const engine::Givens givens = engineGivens(c.puzzle);
        Cells odd{};
        ASSERT_EQ(sudoku_first_filling_of_givens(givens.data(), odd.data(), nullptr), c.ofGivens);
        const engine::Answer oddAnswer = engine::firstFillingOfGivens(givens);
        EXPECT_TRUE(std::equal(odd.begin(), odd.end(), oddAnswer.filling.begin()));
        if (c.ofGivens == SUDOKU_FOUND) {
          for (int cell = 0; cell < SUDOKU_CELLS; ++cell) {
            // 0 at the givens, the open cells' values 1 to 9 elsewhere.
            EXPECT_EQ(odd[cell] == 0, givens[cell] != 0) << "cell " << cell;
            if (c.result == SUDOKU_FOUND && givens[cell] == 0) {
              EXPECT_EQ(odd[cell], filling[cell]) << "cell " << cell;
            }
          }
        }
      });
}

// A cell outside 0 to 9, or a limit below 1, is bad input: nothing is
// written, and the C++ count throws.
TEST(EngineApi, RefusesCellsAboveNineAndLimitsBelowOne) {
  for (const unsigned char bad : {10, 48, 255}) {
    SCOPED_TRACE("cell value " + std::to_string(bad));
    Cells puzzle{};
    puzzle[40] = bad;
    Cells filling;
    filling.fill(77);
    EXPECT_EQ(sudoku_first_filling(puzzle.data(), filling.data(), nullptr), SUDOKU_INVALID);
    EXPECT_EQ(filling[0], 77);
    EXPECT_EQ(sudoku_count_fillings(puzzle.data(), 2, nullptr), SUDOKU_INVALID);
    EXPECT_EQ(engine::firstFilling(gridOf(puzzle)).outcome, engine::Outcome::invalid);
    EXPECT_THROW(engine::countFillings(gridOf(puzzle), 2), std::invalid_argument);
  }
  const Cells empty{};
  EXPECT_EQ(sudoku_count_fillings(empty.data(), 0, nullptr), SUDOKU_INVALID);
  EXPECT_EQ(sudoku_count_fillings(empty.data(), -3, nullptr), SUDOKU_INVALID);
  EXPECT_EQ(engine::countFillings(gridOf(empty), 0), 0u);
}

// The filling may be written over the puzzle.
TEST(EngineApi, WritesTheFillingOverThePuzzle) {
  Cells puzzle = cellsOf(cutPuzzles(5, 1, 30)[0]);
  Cells apart{};
  ASSERT_EQ(sudoku_first_filling(puzzle.data(), apart.data(), nullptr), SUDOKU_FOUND);
  ASSERT_EQ(sudoku_first_filling(puzzle.data(), puzzle.data(), nullptr), SUDOKU_FOUND);
  EXPECT_EQ(digits(puzzle), digits(apart));
}

// The puzzle with its first open cell given the greatest value that no
// given of its row, column and box holds: where the puzzle had one filling
// with another value there, it has none (the givens stay distinct).
Givens withOneGivenMore(Givens givens) {
  for (int p = 1; p <= 81; ++p) {
    if (givens[p] != 0) {
      continue;
    }
    for (int v = 9; v >= 1; --v) {
      bool clashes = false;
      for (int q = 1; q <= 81; ++q) {
        const bool sees = rowOf(q) == rowOf(p) || columnOf(q) == columnOf(p) ||
                          (boxStart(rowOf(q)) == boxStart(rowOf(p)) &&
                           boxStart(columnOf(q)) == boxStart(columnOf(p)));
        clashes = clashes || (sees && givens[q] == static_cast<float>(v));
      }
      if (!clashes) {
        givens[p] = static_cast<float>(v);
        return givens;
      }
    }
    return givens;
  }
  return givens;
}

// Counts up to limits 1, 2 and 10, and one exact count up to 1000, on
// puzzles with none, one and many fillings (cut from random fillings, some
// with a given more), against the independent count; the first filling
// against the plain search, givens included.
TEST(EngineApi, CountsUpToTheLimitAndFindsTheFirstFilling) {
  std::vector<Givens> puzzles;
  for (const int givens : {22, 26, 30, 36, 45}) {
    for (const Givens& cut : cutPuzzles(20270101 + givens, 30, givens)) {
      puzzles.push_back(cut);
      if (givens >= 30) {
        puzzles.push_back(withOneGivenMore(cut));
      }
    }
  }
  int none = 0, one = 0, many = 0, exact = 0;
  for (std::size_t i = 0; i < puzzles.size(); ++i) {
    SCOPED_TRACE("puzzle " + digits(cellsOf(puzzles[i])));
    const Cells puzzle = cellsOf(puzzles[i]);
    const PlainCount plain = countFillingsPlainly(puzzles[i], 11, 1000000);
    ASSERT_TRUE(plain.finished);
    {
      none += plain.fillings == 0;
      one += plain.fillings == 1;
      many += plain.fillings > 1;
      for (const long long limit : {1, 2, 10}) {
        const long long expected = std::min<long long>(plain.fillings, limit);
        EXPECT_EQ(sudoku_count_fillings(puzzle.data(), limit, nullptr), expected)
            << "limit " << limit;
        EXPECT_EQ(engine::countFillings(gridOf(puzzle), std::uint64_t(limit)),
                  std::uint64_t(expected))
            << "limit " << limit;
      }
    }
    if (plain.finished && plain.fillings > 10) {
      const PlainCount upTo = countFillingsPlainly(puzzles[i], 1001, 2000000);
      if (upTo.finished) {
        ++exact;
        EXPECT_EQ(sudoku_count_fillings(puzzle.data(), 1000, nullptr),
                  std::min(upTo.fillings, 1000));
      }
    }
    const PlainFirst first = firstFillingPlainly(puzzles[i], 1000000);
    if (first.finished) {
      Cells filling{};
      const int result = sudoku_first_filling(puzzle.data(), filling.data(), nullptr);
      ASSERT_EQ(result, first.found ? SUDOKU_FOUND : SUDOKU_NONE);
      if (first.found) {
        EXPECT_EQ(digits(filling), digits(first.filling));
      }
    }
  }
  // The table holds each kind.
  EXPECT_GT(none, 20);
  EXPECT_GT(one, 20);
  EXPECT_GT(many, 20);
  EXPECT_GT(exact, 5);
}

// Odd givens (fractions, values outside 1 to 9, repeats) give the program's
// answer through either form; the rule of the distinct-given functions
// differs only where a given repeats in a unit or is no whole 1 to 9.
TEST(EngineApi, OddGivensGiveTheProgramsAnswer) {
  std::vector<Givens> puzzles = oddPuzzles(17, kSanitized ? 60 : 300);
  const std::vector<Givens> random = randomPuzzles(23, kSanitized ? 60 : 300, 12);
  puzzles.insert(puzzles.end(), random.begin(), random.end());
  int found = 0, repeats = 0;
  for (std::size_t i = 0; i < puzzles.size(); ++i) {
    SCOPED_TRACE("puzzle #" + std::to_string(i));
    PuzzleState state = preparedState(Profile::first, puzzles[i]);
    solvePuzzle(state, StatementCheck{});
    const bool programFound = state.heading == kSolvedHeading;
    found += programFound;

    const engine::Givens givens = engineGivens(puzzles[i]);
    Cells filling{};
    const int result = sudoku_first_filling_of_givens(givens.data(), filling.data(), nullptr);
    ASSERT_EQ(result, programFound ? SUDOKU_FOUND : SUDOKU_NONE);
    for (int p = 1; p <= 81; ++p) {
      const float expected = state.marks[p] == kGivenMark ? 0.0f : state.values[p];
      ASSERT_EQ(static_cast<float>(filling[p - 1]), expected) << "position " << p;
    }

    // Whole givens 1 to 9 only: the distinct-given form agrees where no
    // given repeats in a unit, and has no filling where one does.
    bool whole = true;
    for (const float g : givens) {
      whole = whole && g == static_cast<float>(static_cast<int>(g)) && g >= 0 && g <= 9;
    }
    if (whole) {
      const Cells puzzle = cellsOf(puzzles[i]);
      Cells first{};
      const int plain = sudoku_first_filling(puzzle.data(), first.data(), nullptr);
      bool repeat = false;
      for (int a = 0; a < 81; ++a) {
        for (int b = a + 1; b < 81; ++b) {
          const bool shareUnit =
              a / 9 == b / 9 || a % 9 == b % 9 || (a / 27 == b / 27 && a % 9 / 3 == b % 9 / 3);
          repeat = repeat || (puzzle[a] != 0 && puzzle[a] == puzzle[b] && shareUnit);
        }
      }
      repeats += repeat;
      if (repeat) {
        EXPECT_EQ(plain, SUDOKU_NONE);
        EXPECT_EQ(sudoku_count_fillings(puzzle.data(), 2, nullptr), 0);
      } else {
        ASSERT_EQ(plain, result);
        if (plain == SUDOKU_FOUND) {
          for (int cell = 0; cell < 81; ++cell) {
            EXPECT_EQ(first[cell], puzzle[cell] != 0 ? puzzle[cell] : filling[cell]);
          }
        }
      }
    }
  }
  EXPECT_GT(found, 50);
  EXPECT_GT(repeats, 20);
}

// A step that counts its calls and asks to stop at the n-th.
struct StopAt {
  int n;
  int calls = 0;
  static int step(void* context) {
    auto* self = static_cast<StopAt*>(context);
    return ++self->calls >= self->n ? 1 : 0;
  }
};

// A probe whose step asks to stop ends every search with SUDOKU_STOPPED (C)
// or stopped (C++), at the step that asked, without writing the filling; a
// probe whose trigger is clear is never called, and one whose step lets the
// search go on changes nothing.
TEST(EngineApi, AProbeThatStopsEndsTheSearch) {
  // Eight givens: a search of some hundreds of steps.
  const Givens sparse = givensFromLine(
      "060000000000000000000000000000000000000000400000000000009065040000040005000000000");
  const Cells puzzle = cellsOf(sparse);
  const engine::Givens givens = engineGivens(sparse);
  Cells expected{};
  ASSERT_EQ(sudoku_first_filling(puzzle.data(), expected.data(), nullptr), SUDOKU_FOUND);

  volatile sig_atomic_t set = 1, clear = 0;
  for (const int n : {1, 2, 5, 40}) {
    SCOPED_TRACE("stop at call " + std::to_string(n));
    StopAt stop{n};
    const sudoku_break_probe probe{&set, &StopAt::step, &stop};
    Cells filling;
    filling.fill(77);
    EXPECT_EQ(sudoku_first_filling(puzzle.data(), filling.data(), &probe), SUDOKU_STOPPED);
    EXPECT_EQ(stop.calls, n);
    EXPECT_EQ(filling[0], 77);
    stop.calls = 0;
    EXPECT_EQ(sudoku_count_fillings(puzzle.data(), 1000000, &probe), SUDOKU_STOPPED);
    EXPECT_EQ(stop.calls, n);
    stop.calls = 0;
    EXPECT_EQ(sudoku_first_filling_of_givens(givens.data(), filling.data(), &probe),
              SUDOKU_STOPPED);
    EXPECT_EQ(stop.calls, n);

    int calls = 0;
    const engine::BreakProbe stopping{&set, [&calls, n] { return ++calls >= n; }};
    EXPECT_EQ(engine::firstFilling(gridOf(puzzle), stopping).outcome, engine::Outcome::stopped);
    EXPECT_EQ(calls, n);
    EXPECT_EQ(engine::countFillings(gridOf(puzzle), 1000000, stopping), std::nullopt);
    EXPECT_EQ(engine::firstFillingOfGivens(givens, stopping).outcome, engine::Outcome::stopped);
  }

  StopAt never{1};
  const sudoku_break_probe idle{&clear, &StopAt::step, &never};
  Cells filling{};
  EXPECT_EQ(sudoku_first_filling(puzzle.data(), filling.data(), &idle), SUDOKU_FOUND);
  EXPECT_EQ(never.calls, 0);
  int calls = 0;
  const engine::BreakProbe goesOn{&set, [&calls] { return ++calls < 0; }};
  const engine::Answer answer = engine::firstFilling(gridOf(puzzle), goesOn);
  EXPECT_EQ(answer.outcome, engine::Outcome::found);
  EXPECT_GT(calls, 10);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), answer.filling.begin()));
  const sudoku_break_probe zero{};
  EXPECT_EQ(sudoku_first_filling(puzzle.data(), filling.data(), &zero), SUDOKU_FOUND);
  EXPECT_EQ(digits(filling), digits(expected));
}

// What the C++ probe's step throws leaves the search call as it is.
TEST(EngineApi, AnExceptionOfTheStepLeavesTheSearch) {
  struct Thrown {};
  volatile std::sig_atomic_t set = 1;
  int calls = 0;
  const engine::BreakProbe throwing{&set, [&calls]() -> bool {
                                      if (++calls == 3) {
                                        throw Thrown{};
                                      }
                                      return false;
                                    }};
  const Givens sparse = givensFromLine(
      "060000000000000000000000000000000000000000400000000000009065040000040005000000000");
  EXPECT_THROW(engine::firstFilling(gridOf(cellsOf(sparse)), throwing), Thrown);
  EXPECT_EQ(calls, 3);
  calls = 0;
  EXPECT_THROW(engine::countFillings(gridOf(cellsOf(sparse)), 100, throwing), Thrown);
  calls = 0;
  EXPECT_THROW(engine::firstFillingOfGivens(engineGivens(sparse), throwing), Thrown);
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace sudoku::test
