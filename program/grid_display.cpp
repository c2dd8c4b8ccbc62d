/*
 * Draws the grid row by row on the console, setting the colour for each cell before writing its
 * text. Both views take their text from formatCell and the heading from the shared PuzzleState,
 * and they call the given check between console steps.
 */
#include "program/grid_display.h"

#include <cmath>

#include "program/cell_format.h"

namespace sudoku {

namespace {

// Colour settings are numbers of the puzzle state; the console takes whole ones.
int colourNumber(float colour) {
  // A half goes away from zero: 2.5 selects colour 3, where a plain cast would give 2.
  return static_cast<int>(std::lround(colour));
}

}  // namespace

void showPuzzleView(Console& console, PuzzleState& state, const StatementCheck& checkStatement) {
  checkStatement();
  // Kept in the state, not just printed, because showResultHeading later prints whatever this
  // field then holds.
  state.heading = kPuzzleHeading;
  checkStatement();
  console.writeText(state.heading, TextKind::item);
  console.endLine();
  checkStatement();
  console.endLine();
  for (int row = 1; row <= kLastRow; ++row) {
    checkStatement();
    for (int column = 1; column <= kLastColumn; ++column) {
      checkStatement();
      const int position = positionOf(row, column);
      checkStatement();
      // This view runs before buildGrids, so it looks marks up by list position, not through
      // gridMark as showResultCell does.
      console.setForeground(state.mark(position) == kGivenMark ? kGivenColour
                                                               : colourNumber(state.blankColour));
      checkStatement();
      // A one-digit value takes three columns. A value of 12 becomes "%12" plus two blanks, five
      // columns, and pushes the rest of its row right.
      console.writeText(formatCell(state.profile, state.value(position), kScreenField),
                        TextKind::field);
    }
    checkStatement();
    console.endLine();
  }
}

void showWaitMessage(Console& console, const StatementCheck& checkStatement) {
  checkStatement();
  console.setForeground(kNormalColour);
  checkStatement();
  console.locateRow(kWaitRow);
  checkStatement();
  console.writeText(kWaitMessage, TextKind::item);
  console.endLine();
}

void showResultHeading(Console& console, const PuzzleState& state,
                       const StatementCheck& checkStatement) {
  checkStatement();
  console.clearScreen();
  checkStatement();
  console.writeText(state.heading, TextKind::item);
  console.endLine();
  checkStatement();
  console.endLine();
}

void showResultCell(Console& console, const PuzzleState& state, int row, int column,
                    const StatementCheck& checkStatement) {
  checkStatement();
  console.setForeground(
      state.gridMark(row, column) == kGivenMark ? kGivenColour : colourNumber(state.resultColour));
  checkStatement();
  console.writeText(formatCell(state.profile, state.value(positionOf(row, column)), kScreenField),
                    TextKind::field);
}

}  // namespace sudoku
