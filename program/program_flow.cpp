/*
 * Drives the whole run over one PuzzleState that each phase reads or extends, so the phases cannot
 * be reordered freely. The closing loop handles screen and solution file together, cell by cell.
 */
#include "program/program_flow.h"

#include "program/grid_display.h"
#include "program/puzzle_reader.h"
#include "program/solve_puzzle.h"

namespace sudoku {

namespace {
constexpr float kSolvedColour = 12;
constexpr float kBlankColour = 0;
}  // namespace

void runProgramFlow(Frame& frame, Console& console, PuzzleState& state, SolutionFile& solution) {
  const StatementCheck& checkStatement = frame.checkStatement();

  checkStatement();
  console.clearScreen();
  checkStatement();
  state.solvedColour = kSolvedColour;
  checkStatement();
  state.blankColour = kBlankColour;
  checkStatement();
  // The returned count is dropped: a file with fewer than 81 numbers is accepted here, and
  // positions it does not reach keep their earlier values.
  readPuzzle(frame, state);
  checkStatement();
  markGivens(state, checkStatement);
  checkStatement();
  showPuzzleView(console, state, checkStatement);
  checkStatement();
  showWaitMessage(console, checkStatement);
  // The search may take long: the wait message must be on the terminal
  // while it runs.
  console.showNow();
  checkStatement();
  buildGrids(state, checkStatement);
  checkStatement();
  solvePuzzle(state, checkStatement);

  // The solution file is opened while the puzzle view is still shown.
  checkStatement();
  openSolution(solution);
  checkStatement();
  showResultHeading(console, state, checkStatement);
  for (int row = 1; row <= kLastRow; ++row) {
    checkStatement();
    for (int column = 1; column <= kLastColumn; ++column) {
      checkStatement();
      showResultCell(console, state, row, column, checkStatement);
      checkStatement();
      writeSolutionCell(solution, state, row, column);
    }
    checkStatement();
    console.endLine();
  }
  checkStatement();
  // Without this the colour of the last cell drawn would stay set.
  console.setForeground(kNormalColour);
  checkStatement();
  closeSolution(solution);
  frame.endReached();
  checkStatement();
  // Must not return: this function is declared noreturn, so running off its end would be undefined
  // behaviour.
  endProgram();
}

}  // namespace sudoku
