// The screen model: wrapping, scrolling, the whole-text rule, colours, the
// argument checks, the start state, redirected text and the reports.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/failures.h"
#include "tests/case_table.h"

namespace sudoku::test {
namespace {

// Moves the cursor to (row, column) with the console's own operations.
void placeCursor(Screen& screen, int row, int column) {
  screen.locateRow(row);
  screen.writeText(std::string(static_cast<std::size_t>(column - 1), '.'), TextKind::field);
  ASSERT_EQ(screen.cursorRow(), row);
  ASSERT_EQ(screen.cursorColumn(), column);
}

std::string trimmed(const Screen& screen, int row) {
  std::string text = screen.rowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

class BothProfiles : public ::testing::TestWithParam<Profile> {};
INSTANTIATE_TEST_SUITE_P(Screen, BothProfiles, ::testing::Values(Profile::first, Profile::second),
                         [](const auto& info) { return std::string(profileName(info.param)); });

TEST_P(BothProfiles, FullRowLeavesPendingColumnAndOneLineEndMovesDownOneRow) {
  Screen screen(GetParam());
  screen.clearScreen();
  screen.writeText(std::string(80, 'x'), TextKind::item);
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 81);
  screen.endLine();
  EXPECT_EQ(screen.cursorRow(), 2);
  EXPECT_EQ(screen.cursorColumn(), 1);
  // The 81st character of a row first ends the line.
  screen.writeText(std::string(81, 'y'), TextKind::field);
  EXPECT_EQ(screen.cell(3, 1).character, 'y');
  EXPECT_EQ(screen.cursorRow(), 3);
  EXPECT_EQ(screen.cursorColumn(), 2);
}

TEST_P(BothProfiles, NineFieldsFromColumnOneLeaveColumn28) {
  Screen screen(GetParam());
  screen.clearScreen();
  for (int i = 0; i < 9; ++i) {
    screen.writeText("5  ", TextKind::field);
  }
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 28);
}

// Rows 24 and 25 hold text, then a line ends on `fromRow`.
struct ScrollCase {
  Profile profile;
  int fromRow;
  int cursorAfter;
  std::string row23After;
  std::string row24After;
  std::string row25After;
};

class Scrolling : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(Scrolling, LineEndAtTheBottomMovesTheScrollingAreaUp) {
  const ScrollCase& c = GetParam();
  Screen screen(c.profile);
  screen.clearScreen();
  screen.writeText("top", TextKind::item);
  screen.locateRow(24);
  screen.writeText("row 24", TextKind::item);
  screen.locateRow(25);
  screen.writeText("row 25", TextKind::item);  // from column 10
  screen.locateRow(c.fromRow);
  screen.endLine();
  EXPECT_EQ(screen.cursorRow(), c.cursorAfter);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(trimmed(screen, 1), "") << "row 1 moved out";
  EXPECT_EQ(trimmed(screen, 23), c.row23After);
  EXPECT_EQ(trimmed(screen, 24), c.row24After);
  EXPECT_EQ(trimmed(screen, 25), c.row25After);
}

INSTANTIATE_TEST_SUITE_P(Screen, Scrolling,
                         ::testing::Values(
                             // First profile: rows 1-24 move, row 25 stays, the cursor ends on 24.
                             ScrollCase{Profile::first, 24, 24, "   row 24", "", "         row 25"},
                             ScrollCase{Profile::first, 25, 24, "   row 24", "", "         row 25"},
                             // Second profile: on row 25 all 25 rows move.
                             ScrollCase{Profile::second, 25, 25, "   row 24", "         row 25",
                                        ""}));

TEST(Screen, SecondProfileLineEndOnRow24MovesDownWithoutScrolling) {
  Screen screen(Profile::second);
  screen.clearScreen();
  screen.writeText("top", TextKind::item);
  screen.locateRow(24);
  screen.endLine();
  EXPECT_EQ(screen.cursorRow(), 25);
  EXPECT_EQ(trimmed(screen, 1), "top");
}

// The rule that moves a text to the next row before it is written.
struct FitCase {
  Profile profile;
  TextKind kind;
  int column;  // where the cursor stands on row 5
  int length;
  int startRow;  // where the text's first character lands
  int startColumn;
  int endRow;  // where the cursor is left
  int endColumn;
};

class TextFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(TextFit, TextStartsWhereTheProfileSays) {
  const FitCase& c = GetParam();
  Screen screen(c.profile);
  screen.clearScreen();
  placeCursor(screen, 5, c.column);
  screen.writeText(std::string(static_cast<std::size_t>(c.length), 'T'), c.kind);
  if (c.length > 0) {
    EXPECT_EQ(screen.cell(c.startRow, c.startColumn).character, 'T');
    if (c.startColumn > 1) {
      EXPECT_NE(screen.cell(c.startRow, c.startColumn - 1).character, 'T');
    }
  }
  EXPECT_EQ(screen.cursorRow(), c.endRow);
  EXPECT_EQ(screen.cursorColumn(), c.endColumn);
}

constexpr auto kItem = TextKind::item;
constexpr auto kField = TextKind::field;
INSTANTIATE_TEST_SUITE_P(Screen, TextFit,
                         ::testing::Values(
                             // A whole text item that just fits stays and leaves column 81.
                             FitCase{Profile::first, kItem, 61, 20, 5, 61, 5, 81},
                             // One that does not fit starts on the next row.
                             FitCase{Profile::first, kItem, 70, 20, 6, 1, 6, 21},
                             // A cell field is written from the cursor and wraps.
                             FitCase{Profile::first, kField, 75, 9, 5, 75, 6, 4},
                             // From column 1 an item is never moved, even when longer.
                             FitCase{Profile::first, kItem, 1, 100, 5, 1, 6, 21},
                             // An empty item in the pending column writes nothing.
                             FitCase{Profile::first, kItem, 81, 0, 5, 81, 5, 81},
                             // Second profile: the rule holds for cell fields too.
                             FitCase{Profile::second, kField, 75, 9, 6, 1, 6, 10},
                             FitCase{Profile::second, kField, 72, 9, 5, 72, 5, 81},
                             FitCase{Profile::second, kItem, 70, 20, 6, 1, 6, 21},
                             // A text longer than a row is written from the cursor and wraps.
                             FitCase{Profile::second, kItem, 5, 100, 5, 5, 6, 25}));

TEST(Screen, AttributeComesFromForegroundWithBlinkInBit7) {
  const struct {
    int colour;
    int attribute;
  } cases[] = {{0, 0}, {7, 7}, {10, 10}, {12, 12}, {15, 15}, {16, 128}, {28, 140}, {31, 143}};
  forEachCase(cases, [&](const auto& c) {
    Screen screen(Profile::first);
    screen.setForeground(c.colour);
    EXPECT_EQ(screen.attribute(), c.attribute) << "colour " << c.colour;
    screen.clearScreen();
    EXPECT_EQ(screen.cell(25, 80).attribute, c.attribute) << "colour " << c.colour;
  });
}

TEST(Screen, ColourChangeLeavesCellsOnTheScreenAsTheyAre) {
  Screen screen(Profile::first);
  screen.clearScreen();
  screen.setForeground(10);
  screen.writeText("5  ", TextKind::field);
  screen.setForeground(0);
  screen.writeText("0  ", TextKind::field);
  EXPECT_EQ(screen.cell(1, 1).attribute, 10);
  EXPECT_EQ(screen.cell(1, 4).attribute, 0);
  EXPECT_EQ(screen.cell(1, 7).attribute, 7) << "cleared before the colour changed";
}

TEST_P(BothProfiles, OutOfRangeArgumentsFailWithIllegalFunctionCallAndChangeNothing) {
  struct Case {
    const char* what;
    void (*call)(Screen&);
    CallSite site;
  };
  const Case cases[] = {
      {"colour -1", [](Screen& s) { s.setForeground(-1); }, CallSite::setForeground},
      {"colour 32", [](Screen& s) { s.setForeground(32); }, CallSite::setForeground},
      {"row 0", [](Screen& s) { s.locateRow(0); }, CallSite::locateRow},
      {"row 26", [](Screen& s) { s.locateRow(26); }, CallSite::locateRow},
  };
  forEachCase(cases, [&](const Case& c) {
    Screen screen(GetParam());
    screen.clearScreen();
    screen.setForeground(12);
    screen.locateRow(4);
    try {
      c.call(screen);
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const RunEnd& end) {
      EXPECT_EQ(end.kind, EndKind::failure) << c.what;
      EXPECT_EQ(end.number, FailureNumber::illegalFunctionCall) << c.what;
      EXPECT_EQ(end.site, c.site) << c.what;
    }
    EXPECT_EQ(screen.attribute(), 12) << c.what;
    EXPECT_EQ(screen.cursorRow(), 4) << c.what;
  });
  Screen screen(GetParam());
  screen.locateRow(25);
  EXPECT_EQ(screen.cursorRow(), 25);
}

TEST(Screen, RedirectedTextGoesOutAsPlainBytesWhileTheOtherOperationsActOnTheScreen) {
  Screen screen(Profile::first);
  std::string out;
  screen.redirectText([&out](std::string_view bytes) { out += bytes; });
  screen.clearScreen();
  screen.setForeground(10);
  screen.writeText("SUDOKU opgave    :", TextKind::item);
  screen.endLine();
  screen.endLine();
  screen.writeText(std::string(70, 'a'), TextKind::field);
  // 10 sent characters are left on the "row": 20 do not fit and the item
  // starts a new line; 10 do.
  screen.writeText(std::string(20, 'b'), TextKind::item);
  screen.writeText(std::string(60, 'c'), TextKind::item);
  screen.writeText(std::string(20, 'd'), TextKind::item);
  screen.endLine();
  screen.writeText(std::string(100, 'e'), TextKind::item);  // no wrapping at 80
  screen.locateRow(23);
  EXPECT_EQ(out, "SUDOKU opgave    :\r\n\r\n" + std::string(70, 'a') + "\r\n" +
                     std::string(20, 'b') + std::string(60, 'c') + "\r\n" + std::string(20, 'd') +
                     "\r\n" + std::string(100, 'e'));
  EXPECT_EQ(trimmed(screen, 1), "") << "text never reaches the screen";
  EXPECT_EQ(screen.cursorRow(), 23);
  EXPECT_EQ(screen.attribute(), 10);

  std::string report;
  screen.redirectText([&report](std::string_view bytes) { report += bytes; });
  screen.writeReport("\r\nFile not found");
  EXPECT_EQ(report, "\r\nFile not found");
}

// Each text leaves in as few pieces as its line ends allow, each line end in
// one: a pipe or a file behind standard output gets one write per heading or
// cell, not one per character.
TEST(Screen, RedirectedTextGoesOutAPieceAtATime) {
  Screen screen(Profile::first);
  std::vector<std::string> pieces;
  screen.redirectText([&pieces](std::string_view bytes) { pieces.emplace_back(bytes); });
  screen.writeText("SUDOKU opgave    :", TextKind::item);
  screen.endLine();
  screen.writeText(" 5 ", TextKind::field);
  screen.writeText("", TextKind::field);
  screen.writeText("ab\ncd\r\n", TextKind::item);
  screen.writeText(std::string(70, 'f'), TextKind::field);
  screen.writeText(std::string(20, 'i'), TextKind::item);  // moved to a new line
  const std::vector<std::string> expected = {"SUDOKU opgave    :",
                                             "\r\n",
                                             " 5 ",
                                             "ab",
                                             "\r\n",
                                             "cd",
                                             "\r\n",
                                             "\r\n",
                                             std::string(70, 'f'),
                                             "\r\n",
                                             std::string(20, 'i')};
  EXPECT_EQ(pieces, expected);
}

TEST(Screen, SecondProfileNeverRedirects) {
  Screen screen(Profile::second);
  std::string out;
  screen.redirectText([&out](std::string_view bytes) { out += bytes; });
  screen.clearScreen();
  screen.writeText("SUDOKU", TextKind::item);
  EXPECT_EQ(out, "");
  EXPECT_EQ(trimmed(screen, 1), "SUDOKU");
}

TEST(Screen, FirstProfileReportKeepsCellAttributesWrapsAndScrollsAll25Rows) {
  Screen screen(Profile::first);
  screen.clearScreen();
  screen.setForeground(0);
  screen.locateRow(25);
  screen.writeText("hidden", TextKind::field);  // row 25, black on black
  screen.setForeground(12);
  screen.locateRow(24);
  screen.endLine();  // row 24, column 1
  screen.writeReport("\r\n" + std::string(85, 'r') + "\r\n");
  // The line end from row 24 goes to row 25; 80 characters fill it, the 81st
  // first moves all 25 rows up, and so does the last line feed.
  EXPECT_EQ(trimmed(screen, 23), std::string(80, 'r'));
  EXPECT_EQ(trimmed(screen, 24), std::string(5, 'r'));
  EXPECT_EQ(trimmed(screen, 25), "");
  EXPECT_EQ(screen.cursorRow(), 25);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.cell(23, 1).attribute, 0) << "the cell keeps its attribute";
  EXPECT_EQ(screen.cell(23, 7).attribute, 7);
  EXPECT_EQ(screen.attribute(), 12) << "reports do not change the colour";
}

TEST(Screen, SecondProfileReportIsLightGreyWithTheConsolesLineEnd) {
  Screen screen(Profile::second);
  screen.clearScreen();
  screen.setForeground(12);
  screen.locateRow(23);
  screen.writeText("Ogenblik aub...", TextKind::item);
  screen.endLine();
  // The report's line end moves the cursor from row 24 to 25, no scrolling.
  screen.writeReport("\r\nError 75 at pgm-ctr: 5");
  EXPECT_EQ(trimmed(screen, 23), "Ogenblik aub...");
  EXPECT_EQ(trimmed(screen, 25), "Error 75 at pgm-ctr: 5");
  EXPECT_EQ(screen.cell(25, 1).attribute, 7);
  EXPECT_EQ(screen.cursorColumn(), 23);
}

TEST(Screen, WriteTextCheckRunsFirstAndStopsTheText) {
  Screen screen(Profile::second);
  screen.clearScreen();
  int checks = 0;
  screen.onWriteText([&checks] {
    if (++checks == 2) {
      raiseBreak();
    }
  });
  screen.writeText("a", TextKind::field);
  screen.endLine();
  screen.setForeground(3);
  screen.locateRow(5);
  EXPECT_EQ(checks, 1) << "only writeText looks at the break";
  EXPECT_THROW(screen.writeText("b", TextKind::field), RunEnd);
  EXPECT_EQ(screen.cell(5, 1).character, ' ');
}

TEST(Screen, PrinterEchoGetsTheTextAndLineEndsWhileSwitchedOn) {
  Screen screen(Profile::first);
  std::string printed;
  screen.setPrinter([&printed](std::string_view bytes) { printed += bytes; });
  screen.clearScreen();
  screen.writeText("off", TextKind::item);
  screen.switchPrinterEcho();
  screen.writeText("on", TextKind::item);
  screen.endLine();
  screen.switchPrinterEcho();
  screen.writeText("off", TextKind::item);
  EXPECT_EQ(printed, "on\r\n");
}

}  // namespace
}  // namespace sudoku::test
