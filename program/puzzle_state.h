// The one body of data the program works on: the 81 cells held twice, as lists
// by position and as 9x9 matrices, with the heading and the colour settings.
#pragma once

#include <array>
#include <string>

#include "console/profile.h"
#include "console/statement_check.h"

namespace sudoku {

// Cell marks.
constexpr float kEmptyMark = 0;
constexpr float kGivenMark = 1;
constexpr float kPlacedMark = 2;

// Colours with fixed numbers.
constexpr int kNormalColour = 7;
constexpr int kGivenColour = 10;

constexpr int kLastPosition = 81;
constexpr int kLastRow = 9;
constexpr int kLastColumn = 9;

// Positions count the cells in reading order; index 0 of a list and row or
// column 0 of a matrix exist but are never used.
//
//            column 1  2  3  4  5  6  7  8  9
//   row 1          1  2  3  4  5  6  7  8  9
//   row 2         10 11 12 13 14 15 16 17 18
//   ...
//   row 9         73 74 75 76 77 78 79 80 81
using CellList = std::array<float, kLastPosition + 1>;                          // [0..81]
using CellGrid = std::array<std::array<float, kLastColumn + 1>, kLastRow + 1>;  // [0..9][0..9]

struct PuzzleState {
  explicit PuzzleState(Profile p) : profile(p) {}

  Profile profile;  // decides whether indices are checked (failure 9)

  CellList values{};
  CellList marks{};
  CellGrid gridValues{};
  CellGrid gridMarks{};
  std::string heading;
  float solvedColour = 0;
  float blankColour = 0;
  float resultColour = 0;

  // Index-checked access. In the first profile an index outside the list or
  // matrix raises failure 9 ("Subscript out of range") before anything is
  // read or stored; the second profile makes no check, and its callers never
  // pass such an index (REQUIRES: 0 <= index <= 81, rows and columns 0..9).
  float& value(int position) { return values[checkedIndex(position, kLastPosition)]; }
  float& mark(int position) { return marks[checkedIndex(position, kLastPosition)]; }
  float& gridValue(int row, int column) {
    return gridValues[checkedIndex(row, kLastRow)][checkedIndex(column, kLastColumn)];
  }
  float& gridMark(int row, int column) {
    return gridMarks[checkedIndex(row, kLastRow)][checkedIndex(column, kLastColumn)];
  }
  float value(int position) const { return values[checkedIndex(position, kLastPosition)]; }
  float mark(int position) const { return marks[checkedIndex(position, kLastPosition)]; }
  float gridValue(int row, int column) const {
    return gridValues[checkedIndex(row, kLastRow)][checkedIndex(column, kLastColumn)];
  }
  float gridMark(int row, int column) const {
    return gridMarks[checkedIndex(row, kLastRow)][checkedIndex(column, kLastColumn)];
  }

 private:
  std::size_t checkedIndex(int index, int last) const;
};

// Position arithmetic; all arguments and results are whole numbers.
constexpr int positionOf(int row, int column) {
  return (row - 1) * 9 + column;
}
// The position of the engine's cell `cell` (0 to 80 in reading order): the
// one place where the state's numbering and the engine's meet.
constexpr int positionOfCell(int cell) {
  return cell + 1;
}
constexpr int rowOf(int position) {
  return (position - 1) / 9 + 1;
}
constexpr int columnOf(int position) {
  return position - (rowOf(position) - 1) * 9;
}
// 0 for rows or columns 1 to 3, 3 for 4 to 6, 6 for 7 to 9.
constexpr int boxStart(int n) {
  return (n - 1) / 3 * 3;
}

// Gives every position with a value other than 0 the mark 1 (given).
void markGivens(PuzzleState& state, const StatementCheck& checkStatement);

// Copies values and marks of every position into the matrices.
void buildGrids(PuzzleState& state, const StatementCheck& checkStatement);

}  // namespace sudoku
