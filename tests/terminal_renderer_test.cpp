// The renderer seen through a terminal emulator: palette, background, glyphs,
// updates by difference, clipping and the state it leaves the terminal in.
#include "console/terminal_renderer.h"

#include <gtest/gtest.h>

#include "tests/emulated_terminal.h"

namespace sudoku {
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
  TerminalRenderer renderer(-1, 25, 80);
  EmulatedTerminal term(25, 80);
  term.feed(renderer.update(screen));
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
  TerminalRenderer renderer(-1, 25, 80);
  EmulatedTerminal term(25, 80);
  term.feed(renderer.update(screen));
  const char32_t expected[] = {U'\u2554', U'\u2550', U'\u2557', U'\u263A',
                               U'\u2302', U'\u00DF', U'\u25A0', U'A'};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(term.cell(1, i + 1).character, expected[i]) << "column " << i + 1;
  }
}

TEST(TerminalRenderer, LaterUpdatesSendOnlyWhatChanged) {
  Screen screen(Profile::first);
  screen.clearScreen();
  screen.writeText("SUDOKU opgave    :", TextKind::item);
  TerminalRenderer renderer(-1, 25, 80);
  EmulatedTerminal term(25, 80);
  const std::string first = renderer.update(screen);
  term.feed(first);
  EXPECT_GT(first.size(), 2000u) << "the first update draws every cell";

  EXPECT_EQ(renderer.update(screen), "") << "nothing changed, nothing sent";

  screen.locateRow(3);
  screen.setForeground(10);
  screen.writeText("5", TextKind::field);
  const std::string second = renderer.update(screen);
  EXPECT_LT(second.size(), 40u) << second;
  term.feed(second);
  EXPECT_EQ(term.rowText(1), "SUDOKU opgave    :");
  EXPECT_EQ(term.cell(3, 19).character, U'5');
  EXPECT_EQ(term.cell(3, 19).foreground, 10);
  EXPECT_EQ(term.cursorRow(), 3);
  EXPECT_EQ(term.cursorColumn(), 20);

  renderer.forget();
  EXPECT_GT(renderer.update(screen).size(), 2000u) << "after forget every cell again";
}

TEST(TerminalRenderer, ScreenStandsTopLeftAndIsClippedOnSmallTerminals) {
  Screen screen(Profile::first);
  screen.clearScreen();
  screen.writeText(std::string(80, 'a'), TextKind::item);
  screen.endLine();
  screen.locateRow(25);
  screen.writeText("bottom", TextKind::item);
  for (const auto& [rows, columns] : {std::pair{24, 80}, {20, 60}, {40, 120}}) {
    TerminalRenderer renderer(-1, rows, columns);
    EmulatedTerminal term(rows, columns);
    term.feed(renderer.update(screen));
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
    EXPECT_LE(term.cursorRow(), rows);
  }
}

TEST(TerminalRenderer, EndSequenceLeavesTheTerminalUsableAtTheModelsCursor) {
  Screen screen(Profile::first);
  screen.clearScreen();
  screen.setForeground(28);
  screen.locateRow(12);
  screen.writeText(std::string(80, 'x'), TextKind::field);  // pending column 81
  TerminalRenderer renderer(-1, 25, 80);
  EmulatedTerminal term(25, 80);
  term.feed(TerminalRenderer::startSequence());
  EXPECT_FALSE(term.cursorVisible());
  term.feed(renderer.update(screen));
  term.feed(renderer.endSequence(screen));
  EXPECT_TRUE(term.cursorVisible());
  EXPECT_TRUE(term.penReset());
  EXPECT_EQ(term.cursorRow(), 12);
  EXPECT_EQ(term.cursorColumn(), 80);
  EXPECT_TRUE(term.wrapsAtLastColumn());
}

TEST(TerminalRenderer, WrappingIsOffWhileTheRunDraws) {
  EmulatedTerminal term(25, 80);
  term.feed(TerminalRenderer::startSequence());
  EXPECT_FALSE(term.wrapsAtLastColumn());
}

}  // namespace
}  // namespace sudoku
