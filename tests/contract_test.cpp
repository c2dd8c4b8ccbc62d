// The contract checks: a broken one aborts the debug and sanitize builds
// with its condition named; the release builds do not evaluate it. Every
// build lists the same tests and skips those of the other kind of build.
#include "console/contract.h"

#include <gtest/gtest.h>

#include <csignal>

#include "console/statement_check.h"
#include "engine/cell_set.h"

namespace sudoku::test {
namespace {

#ifdef NDEBUG
constexpr bool kChecksContracts = false;
#else
constexpr bool kChecksContracts = true;
#endif

TEST(ContractDeathTest, ASecondStatementStepAbortsTheRun) {
  if (!kChecksContracts) {
    GTEST_SKIP() << "a release build checks no contract";
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  volatile std::sig_atomic_t trigger = 0;
  StatementCheck check;
  check.install(trigger, [] {});
  EXPECT_DEATH(check.install(trigger, [] {}), "broken contract: !step_ && step");
}

// An empty set has no lowest bit: without the check the search would go on
// with cell 128, far outside the grid.
TEST(ContractDeathTest, TheFirstCellOfNoCellAbortsTheRun) {
  if (!kChecksContracts) {
    GTEST_SKIP() << "a release build checks no contract";
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const CellSet none = 0;
  EXPECT_DEATH(static_cast<void>(firstCell(none)), "broken contract: cells != 0");
}

TEST(Contract, ReleaseBuildsEvaluateNoCondition) {
  if (kChecksContracts) {
    GTEST_SKIP() << "a debug build evaluates every condition";
  }
  int evaluated = 0;
  SUDOKU_REQUIRE(++evaluated == 0);
  EXPECT_EQ(evaluated, 0);
}

}  // namespace
}  // namespace sudoku::test
