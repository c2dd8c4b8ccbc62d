/*
 * Checks the exact text of the failure, break and startup memory reports in both profiles, and the
 * code location that each call site puts into them. The tests need no running frame: they hand a
 * number, profile or call site straight to the report functions and compare what comes back. The
 * first profile reports a text and a hexadecimal address, the second a number and a decimal
 * counter, so nearly every check exists once per profile.
 */
#include "console/failure_report.h"

#include <gtest/gtest.h>

#include <set>

#include "console/failures.h"
#include "tests/case_table.h"

namespace sudoku::test {
namespace {

TEST(FailureReport, TextsOfTheFailureNumbers) {
  struct Case {
    int number;
    const char* text;
  };
  // The last three rows, 0, 1 and 255, have no text of their own and pin the fallback.
  forEachCase({Case{5, "Illegal function call"},
               Case{6, "Overflow"},
               Case{7, "Out of memory"},
               Case{9, "Subscript out of range"},
               Case{13, "Type mismatch"},
               Case{25, "Device fault"},
               Case{53, "File not found"},
               Case{57, "Device I/O error"},
               Case{61, "Disk full"},
               Case{62, "Input past end of file"},
               Case{67, "Too many files"},
               Case{68, "Device unavailable"},
               Case{70, "Permission denied"},
               Case{71, "Disk not ready"},
               Case{72, "Disk-media error"},
               Case{75, "Path/File access error"},
               Case{76, "Path not found"},
               Case{0, "Unprintable error"},
               Case{1, "Unprintable error"},
               Case{255, "Unprintable error"}},
              [&](const Case& c) {
                EXPECT_EQ(failureText(static_cast<FailureNumber>(c.number)), c.text) << c.number;
              });
}

// A failure number that has no name and no text.
constexpr auto kUnnamedNumber = static_cast<FailureNumber>(200);

TEST(FailureReport, FirstProfileReportBytes) {
  EXPECT_EQ(
      failureReport(Profile::first, FailureNumber::fileNotFound, CallSite::openPuzzle),
      "\r\nFile not found in line No line number in module SUDOKU   at address 1C4A:0112\r\n");
  // The fallback text drops the number 200 here, while the second profile still prints it as
  // "Error 200".
  EXPECT_EQ(failureReport(Profile::first, kUnnamedNumber, CallSite::closeSolution),
            "\r\nUnprintable error in line No line number in module SUDOKU   at address "
            "1D07:013C\r\n");
  EXPECT_EQ(breakReport(Profile::first), "*Break*");
  EXPECT_EQ(memoryStartupFailure(Profile::first), "\r\nOut of memory\r\n");
}

TEST(FailureReport, SecondProfileReportBytes) {
  EXPECT_EQ(failureReport(Profile::second, FailureNumber::fileNotFound, CallSite::openPuzzle),
            "\r\nError 53 at pgm-ctr: 318");
  EXPECT_EQ(failureReport(Profile::second, kUnnamedNumber, CallSite::closeSolution),
            "\r\nError 200 at pgm-ctr: 1836");
  // Empty, but the frame still hands it to the sink as a report.
  EXPECT_EQ(breakReport(Profile::second), "");
  EXPECT_EQ(memoryStartupFailure(Profile::second), "Program too big");
}

TEST(FailureReport, EveryCallSiteHasItsOwnLocation) {
  std::set<std::string> first, second;
  // The cast relies on the call sites being numbered from 0 without gaps.
  for (std::size_t s = 0; s < kCallSiteCount; ++s) {
    const auto site = static_cast<CallSite>(s);
    const std::string text = locationText(Profile::first, site);
    EXPECT_EQ(text.size(), 9u);
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF:"), std::string::npos) << text;
    EXPECT_EQ(text[4], ':');
    first.insert(text);
    second.insert(locationText(Profile::second, site));
  }
  // A set drops duplicates, so a full-sized set proves that no two sites share a location.
  EXPECT_EQ(first.size(), kCallSiteCount);
  EXPECT_EQ(second.size(), first.size());
  // The nine counters of the file operations grow in the order of the code.
  for (int s = 1; s <= static_cast<int>(CallSite::closeSolution); ++s) {
    // Comparing neighbours is enough to show that the whole run rises strictly.
    EXPECT_LT(programCounterOf(static_cast<CallSite>(s - 1)),
              programCounterOf(static_cast<CallSite>(s)));
  }
}

}  // namespace
}  // namespace sudoku::test
