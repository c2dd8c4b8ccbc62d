// The renderer seen through a terminal emulator: palette, background, glyphs,
// updates by difference, clipping, the rows shown on a terminal of fewer
// rows, and the state and cursor it leaves the terminal in.
#include "console/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/emulated_terminal.h"

namespace sudoku::test {
namespace {

using test::EmulatedTerminal;

TEST(TerminalRenderer, IbmPaletteMapsToSgrColoursOnAnExplicitBlackBackground) {
  // IBM colour -> emulator palette index (ANSI order, bright forms 8-15).
  constexpr int kExpected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  Screen screen(Profile::first);
  screen.clearScreen();
  for (int colour = 0; colour < 16; ++colour) {
    screen.setForeground(colour);
    screen.writeText("x", TextKind::field);
  }
  screen.setForeground(28);
  screen.writeText("b", TextKind::field);
  TerminalRenderer renderer(25, 80);
  EmulatedTerminal term(25, 80);
  term.feed(renderer.recordUpdate(screen));
  for (int colour = 0; colour < 16; ++colour) {
    const auto cell = term.cell(1, colour + 1);
    EXPECT_EQ(cell.foreground, kExpected[colour]) << "colour " << colour;
    EXPECT_EQ(cell.background, 0) << "colour " << colour;
    EXPECT_FALSE(cell.blink) << "colour " << colour;
  }
  const auto blinking = term.cell(1, 17);
  EXPECT_EQ(blinking.character, U'b');
  EXPECT_EQ(blinking.foreground, 9);
  EXPECT_TRUE(blinking.blink);
  EXPECT_EQ(term.cell(25, 80).background, 0) << "cleared cells are black too";
}

TEST(TerminalRenderer, CharactersShowWithTheGlyphsOfCodePage437) {
  Screen screen(Profile::first);
  screen.clearScreen();
  screen.writeText(
      "\xC9\xCD\xBB\x01\x7F\xE1\xFE"
      "A",
      TextKind::field);
  TerminalRenderer renderer(25, 80);
  EmulatedTerminal term(25, 80);
  term.feed(renderer.recordUpdate(screen));
  const char32_t expected[] = {U'\u2554', U'\u2550', U'\u2557', U'\u263A',
                               U'\u2302', U'\u00DF', U'\u25A0', U'A'};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(term.cell(1, i + 1).character, expected[i]) << "column " << i + 1;
  }
  EXPECT_EQ(term.rowText(1), "\u2554\u2550\u2557\u263A\u2302\u00DF\u25A0A");
}

TEST(TerminalRenderer, LaterUpdatesSendOnlyWhatChanged) {
  Screen screen(Profile::first);
  screen.clearScreen();
  screen.writeText("SUDOKU opgave    :", TextKind::item);
  TerminalRenderer renderer(25, 80);
  EmulatedTerminal term(25, 80);
  const std::string first(renderer.recordUpdate(screen));
  term.feed(first);
  EXPECT_GT(first.size(), 2000u) << "the first update draws every cell";

  EXPECT_EQ(renderer.recordUpdate(screen), "") << "nothing changed, nothing sent";

  screen.locateRow(3);
  screen.setForeground(10);
  screen.writeText("5", TextKind::field);
  const std::string second(renderer.recordUpdate(screen));
  EXPECT_LT(second.size(), 40u) << second;
  term.feed(second);
  EXPECT_EQ(term.rowText(1), "SUDOKU opgave    :");
  EXPECT_EQ(term.cell(3, 19).character, U'5');
  EXPECT_EQ(term.cell(3, 19).foreground, 10);
  EXPECT_EQ(term.cursorRow(), 3);
  EXPECT_EQ(term.cursorColumn(), 20);

  renderer.forget();
  EXPECT_GT(renderer.recordUpdate(screen).size(), 2000u) << "after forget every cell again";
}

TEST(TerminalRenderer, ScreenStandsTopLeftAndIsClippedOnSmallTerminals) {
  Screen screen(Profile::first);
  screen.clearScreen();
  screen.writeText(std::string(80, 'a'), TextKind::item);
  screen.endLine();
  screen.locateRow(25);
  screen.writeText("bottom", TextKind::item);
  screen.locateRow(2);  // the cursor back near the top: the top rows show
  for (const auto& [rows, columns] : {std::pair{24, 80}, {20, 60}, {40, 120}}) {
    TerminalRenderer renderer(rows, columns);
    EmulatedTerminal term(rows, columns);
    term.feed(renderer.recordUpdate(screen));
    const std::string size = std::to_string(rows) + "x" + std::to_string(columns);
    EXPECT_EQ(term.rowText(1), std::string(std::min(80, columns), 'a')) << size;
    EXPECT_EQ(term.rowText(2), "") << size << ": the terminal did not wrap";
    EXPECT_EQ(term.shows("bottom"), rows >= 25) << size;
    if (columns > 80) {
      EXPECT_EQ(term.cell(1, 81).background, -1) << size << ": nothing drawn right of 80";
    }
    if (rows > 25) {
      EXPECT_EQ(term.cell(26, 1).background, -1) << size << ": nothing drawn below 25";
    }
    EXPECT_EQ(term.cursorRow(), 2) << size;
  }
}

// Every row of the screen names itself ("row 1" to "row 25"); the cursor is
// left on row 25, column 7.
void labelRows(Screen& screen) {
  screen.clearScreen();
  for (int row = 1; row <= kScreenRows; ++row) {
    screen.locateRow(row);
    screen.writeText("row " + std::to_string(row), TextKind::item);
  }
}

std::string trimmedRow(const Screen& screen, int row) {
  std::string text = screen.rowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// One move of the cursor and the screen row that the terminal then shows on
// its first row.
constexpr int kLineEnd = 0;  // as `row`: a line end instead of locateRow
struct ViewportStep {
  int row;
  int firstShown;
};

struct ViewportCase {
  Profile profile;
  int rows;
  std::vector<ViewportStep> steps;
};

class Viewport : public ::testing::TestWithParam<ViewportCase> {};

// One renderer follows the cursor through the steps; after each update the
// emulator's rows are the screen's rows from the expected first one, and the
// cursor stands on the cursor's row. A step that leaves the shown rows where
// they were sends only the cursor move.
TEST_P(Viewport, TerminalShowsTheRowsThatHoldTheCursor) {
  const ViewportCase& c = GetParam();
  Screen screen(c.profile);
  labelRows(screen);
  TerminalRenderer renderer(c.rows, 80);
  EmulatedTerminal term(c.rows, 80);
  int firstShown = 0;
  for (const ViewportStep& step : c.steps) {
    std::string what;
    if (step.row == kLineEnd) {
      screen.endLine();
      what = "line end to row " + std::to_string(screen.cursorRow());
    } else {
      screen.locateRow(step.row);
      what = "cursor to row " + std::to_string(step.row);
    }
    EXPECT_EQ(renderer.firstShownRow(screen), step.firstShown) << what;
    const std::string bytes(renderer.recordUpdate(screen));
    term.feed(bytes);
    if (step.row != kLineEnd && step.firstShown == firstShown) {
      EXPECT_LE(bytes.size(), 8u) << what << ": only the cursor moves";
    }
    for (int row = 1; row <= std::min(c.rows, kScreenRows); ++row) {
      EXPECT_EQ(term.rowText(row), trimmedRow(screen, step.firstShown + row - 1))
          << what << ", terminal row " << row;
    }
    EXPECT_EQ(term.cursorRow(), screen.cursorRow() - step.firstShown + 1) << what;
    EXPECT_EQ(term.cursorColumn(), screen.cursorColumn()) << what;
    firstShown = step.firstShown;
  }
}

INSTANTIATE_TEST_SUITE_P(
    TerminalRenderer, Viewport,
    ::testing::Values(
        // The first profile's line end on row 25 moves rows 1-24 up and
        // leaves the cursor on row 24.
        ViewportCase{Profile::first, 24, {{24, 1}, {25, 2}, {kLineEnd, 1}, {25, 2}, {1, 1}}},
        // The second profile's moves all 25 rows and stays on row 25.
        ViewportCase{Profile::second, 24, {{25, 2}, {kLineEnd, 2}, {kLineEnd, 2}, {23, 1}}},
        ViewportCase{Profile::first, 20, {{20, 1}, {21, 2}, {25, 6}, {22, 3}, {5, 1}}},
        ViewportCase{Profile::first, 10, {{10, 1}, {11, 2}, {25, 16}, {16, 7}, {15, 6}, {1, 1}}},
        ViewportCase{Profile::second, 1, {{1, 1}, {2, 2}, {25, 25}, {kLineEnd, 25}, {12, 12}}},
        ViewportCase{Profile::first, 25, {{25, 1}, {kLineEnd, 1}, {1, 1}}},
        ViewportCase{Profile::first, 40, {{25, 1}, {1, 1}}}),
    [](const auto& info) {
      return std::string(profileName(info.param.profile)) + "_" + std::to_string(info.param.rows) +
             "rows";
    });

// The screen's cursor at the end of the run, and where the terminal's cursor
// is left for the shell's next line.
struct EndCase {
  int rows;
  int columns;
  int cursorRow;
  int cursorColumn;  // 81: the row is full
  int shellRow;
  bool linesMoveUp;  // the end's line feed moved the terminal's rows up
};

class EndCursor : public ::testing::TestWithParam<EndCase> {};

// The rows above the cursor's hold text, the cursor's row text up to the
// cursor. After the end sequence a shell writes its next line at the
// terminal's cursor: it stands alone on its row, right below the run's last
// text, and the terminal is usable.
TEST_P(EndCursor, ShellsNextLineStartsBelowTheRunsText) {
  const EndCase& c = GetParam();
  Screen screen(Profile::second);  // its line ends reach row 25
  screen.clearScreen();
  for (int row = 1; row < c.cursorRow; ++row) {
    screen.writeText("row " + std::to_string(row), TextKind::item);
    screen.endLine();
  }
  screen.writeText(std::string(static_cast<std::size_t>(c.cursorColumn - 1), 'x'), TextKind::item);
  ASSERT_EQ(screen.cursorRow(), c.cursorRow);
  ASSERT_EQ(screen.cursorColumn(), c.cursorColumn);
  TerminalRenderer renderer(c.rows, c.columns);
  EmulatedTerminal term(c.rows, c.columns);
  term.feed(TerminalRenderer::startSequence());
  term.feed(renderer.recordUpdate(screen));
  const int firstShown = renderer.firstShownRow(screen);
  term.feed(renderer.endSequence(screen));
  EXPECT_EQ(term.cursorRow(), c.shellRow);
  EXPECT_EQ(term.cursorColumn(), 1);
  EXPECT_EQ(term.rowText(c.shellRow), "");
  if (c.shellRow > 1) {
    EXPECT_EQ(term.rowText(1), trimmedRow(screen, firstShown + (c.linesMoveUp ? 1 : 0)))
        << "the terminal's first row";
  }
  term.feed("EXIT=1");
  EXPECT_EQ(term.rowText(c.shellRow), "EXIT=1");
  const int lastTextRow = c.cursorColumn == 1 ? c.cursorRow - 1 : c.cursorRow;
  if (lastTextRow >= firstShown && c.shellRow > 1) {
    EXPECT_EQ(term.rowText(c.shellRow - 1),
              trimmedRow(screen, lastTextRow).substr(0, static_cast<std::size_t>(c.columns)))
        << "the run's last text, right above";
  }
  EXPECT_TRUE(term.cursorVisible());
  EXPECT_TRUE(term.penReset());
  if (c.rows > 1) {
    EXPECT_TRUE(term.wrapsAtLastColumn());
  }
}

INSTANTIATE_TEST_SUITE_P(
    TerminalRenderer, EndCursor,
    ::testing::Values(EndCase{25, 80, 12, 1, 12, false}, EndCase{25, 80, 12, 5, 13, false},
                      EndCase{25, 80, 12, 81, 13, false}, EndCase{25, 80, 25, 1, 25, false},
                      EndCase{25, 80, 25, 10, 25, true}, EndCase{24, 80, 24, 1, 24, false},
                      EndCase{24, 80, 24, 5, 24, true}, EndCase{24, 80, 25, 1, 24, false},
                      EndCase{24, 80, 25, 32, 24, true}, EndCase{24, 80, 10, 5, 11, false},
                      EndCase{40, 120, 25, 5, 26, false}, EndCase{20, 60, 12, 81, 13, false},
                      EndCase{1, 80, 7, 3, 1, true}, EndCase{1, 80, 7, 1, 1, false}),
    [](const auto& info) {
      const EndCase& c = info.param;
      return std::to_string(c.columns) + "x" + std::to_string(c.rows) + "_at_" +
             std::to_string(c.cursorRow) + "_" + std::to_string(c.cursorColumn);
    });

// A signal can end the run in the middle of an update: the abort sequence
// first abandons the half-sent escape sequence, then ends as usual.
TEST(TerminalRenderer, AbortSequenceEndsTheRunAfterAHalfSentUpdate) {
  Screen screen(Profile::first);
  screen.clearScreen();
  screen.setForeground(28);
  screen.writeText("Ogenblik aub...", TextKind::item);
  TerminalRenderer renderer(25, 80);
  EmulatedTerminal term(25, 80);
  const std::string update(renderer.recordUpdate(screen));
  const std::size_t cut = update.rfind("\x1b[") + 4;  // inside the last sequence
  term.feed(TerminalRenderer::startSequence());
  term.feed(update.substr(0, cut));
  const std::string abort(renderer.abortSequence(screen));
  EXPECT_EQ(abort, "\x18" + std::string(renderer.endSequence(screen))) << "CAN, then the usual end";
  term.feed(abort);
  EXPECT_EQ(term.cursorRow(), 2);
  EXPECT_EQ(term.cursorColumn(), 1);
  EXPECT_TRUE(term.cursorVisible());
  EXPECT_TRUE(term.penReset());
  EXPECT_TRUE(term.wrapsAtLastColumn());
}

TEST(TerminalRenderer, WrappingIsOffWhileTheRunDraws) {
  EmulatedTerminal term(25, 80);
  term.feed(TerminalRenderer::startSequence());
  EXPECT_FALSE(term.wrapsAtLastColumn());
}

}  // namespace
}  // namespace sudoku::test

namespace sudoku::test {
namespace {

// What the end leaves when the run showed nothing: before the first update
// nothing was changed and nothing is written; after an update of a screen
// without text the terminal is reset but its cursor stays where it is (the
// text of another program, such as the reader of a pipe, may end there).
TEST(TerminalRenderer, EndMovesNoCursorWhereTheRunShowedNothing) {
  Screen screen(Profile::first);
  screen.clearScreen();
  screen.locateRow(12);
  TerminalRenderer renderer(25, 80);
  EXPECT_EQ(renderer.endSequence(screen), "");
  EXPECT_EQ(renderer.abortSequence(screen), "");

  EmulatedTerminal term(25, 80);
  term.feed(renderer.recordUpdate(screen));
  term.feed("\x1b[3;1Hreader's line\r\n");
  term.feed(renderer.abortSequence(screen));
  EXPECT_EQ(term.cursorRow(), 4);
  EXPECT_EQ(term.cursorColumn(), 1);
  EXPECT_TRUE(term.cursorVisible());
  EXPECT_TRUE(term.penReset());
  EXPECT_TRUE(term.wrapsAtLastColumn());

  screen.writeText("x", TextKind::item);  // now there is text: stay clear of it
  renderer.recordUpdate(screen);
  term.feed(renderer.endSequence(screen));
  EXPECT_EQ(term.cursorRow(), 13);
}

}  // namespace
}  // namespace sudoku::test
