// What whole runs of the executables are checked with: the sample puzzle and
// its solution, the solution file's bytes, and a terminal left usable.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pty_run.h"

namespace sudoku::test {

inline const std::string kPuzzle =
    "0 0 3 9 0 0 5 0 2\r\n"
    "0 0 7 0 6 0 8 4 3\r\n"
    "0 0 2 0 0 0 0 0 0\r\n"
    "0 3 0 0 0 0 6 0 0\r\n"
    "0 0 5 6 0 0 4 3 9\r\n"
    "6 0 0 0 0 0 0 7 0\r\n"
    "3 0 0 0 5 0 2 0 0\r\n"
    "0 5 6 0 0 0 3 0 0\r\n"
    "2 0 4 0 9 1 0 0 6\r\n";

inline const std::vector<std::string> kSolution = {
    "143987562", "597162843", "862435917", "438719625", "715628439",
    "629543178", "371856294", "956274381", "284391756",
};

// Rows of digits as text: each digit followed by `gap`, each row by CR LF.
inline std::string digitLines(const std::vector<std::string>& rows, const std::string& gap) {
  std::string text;
  for (const std::string& row : rows) {
    for (const char digit : row) {
      text += digit;
      text += gap;
    }
    text += "\r\n";
  }
  return text;
}

inline std::string solutionFileOf(const std::vector<std::string>& rows) {
  return digitLines(rows, " ");
}

// Cursor shown, wrapping on, pen attributes back to the default. Writes to
// the emulated screen: check the cells first.
inline void expectTerminalReset(EmulatedTerminal& terminal) {
  EXPECT_TRUE(terminal.cursorVisible()) << "cursor left hidden";
  EXPECT_TRUE(terminal.penReset()) << "attributes left set";
  EXPECT_TRUE(terminal.wrapsAtLastColumn()) << "wrapping left off";
}

// The terminal is left usable at the end of a run: the shell's next line
// (here "EXIT=1", as a script shows a status) starts in column 1 of a row
// that holds nothing of the run's, and the terminal is reset.
inline void expectUsable(EmulatedTerminal& terminal) {
  const int row = terminal.cursorRow();
  EXPECT_EQ(terminal.cursorColumn(), 1) << "the shell's line would start inside row " << row;
  EXPECT_EQ(terminal.rowText(row), "") << "the shell's line would write over row " << row;
  terminal.feed("EXIT=1");
  EXPECT_EQ(terminal.rowText(row), "EXIT=1");
  expectTerminalReset(terminal);
}

// The same for a run under the test's terminal, whose modes are those of
// the start again.
inline void expectUsable(PtyRun& run) {
  EXPECT_TRUE(run.modesAsBefore) << "the terminal's modes were not put back";
  expectUsable(*run.terminal);
}

}  // namespace sudoku::test
