// The contract checks: a broken one aborts the debug and sanitize builds
// with its condition named; the release builds do not evaluate it.
#include "console/contract.h"

#include <gtest/gtest.h>

#include <csignal>

#include "console/statement_check.h"
#include "engine/cell_set.h"

namespace sudoku::test {
namespace {

#ifndef NDEBUG

TEST(ContractDeathTest, ASecondStatementStepAbortsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  volatile std::sig_atomic_t trigger = 0;
  StatementCheck check;
  check.install(trigger, [] {});
  EXPECT_DEATH(check.install(trigger, [] {}), "broken contract: !step_ && step");
}

// An empty set has no lowest bit: without the check the search would go on
// with cell 128, far outside the grid.
TEST(ContractDeathTest, TheFirstCellOfNoCellAbortsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const CellSet none = 0;
  EXPECT_DEATH(static_cast<void>(firstCell(none)), "broken contract: cells != 0");
}

#else

TEST(Contract, ReleaseBuildsEvaluateNoCondition) {
  int evaluated = 0;
  SUDOKU_REQUIRE(++evaluated == 0);
  EXPECT_EQ(evaluated, 0);
}

#endif

}  // namespace
}  // namespace sudoku::test
