// The field's puzzle forms, read line by line: a line of 81 cells, or a grid
// of nine rows of nine cells with or without frame characters. Each puzzle,
// and each piece of text that is none, comes out in the input's order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sudoku/engine.h"

namespace sudoku::batch {

// What the parser hands on, in input order: a puzzle, or a fault in the place
// of a puzzle (the line it names, and what is wrong there).
class ParsedSink {
 public:
  virtual void puzzle(const engine::Grid& cells) = 0;
  virtual void fault(std::uint64_t line, std::string what) = 0;

 protected:
  ~ParsedSink() = default;
};

// The forms:
//   - a line whose first 81 characters are cells, ended there or followed by
//     a blank, a tab, ':' or ',' and any text (a name, a rating, tdoku's
//     ":count:solution");
//   - a line of 81 cells with blanks, '|' or '+' between them;
//   - a grid: nine rows of nine cells each, with blanks, '|' and '+' between
//     cells as one likes, and frame lines of '-', '+' and '|' anywhere in it
//     (a line of dashes alone is a frame inside a grid only); it ends at an
//     empty line, a puzzle line or the end of the input.
// A cell is 1-9 for a given and 0 . - * _ for an empty cell. Empty lines and
// lines starting with '#' are skipped; a trailing CR is dropped.
class PuzzleParser {
 public:
  explicit PuzzleParser(ParsedSink& sink) : sink_(sink) {}

  // One line, without its LF: `text` is its head, `length` its whole length
  // in bytes (longer than the head when the reader kept only the head).
  void line(std::string_view text, std::uint64_t number, std::uint64_t length);
  // The input ended: a grid in progress is complete or short.
  void end();

 private:
  void closeGrid();
  void gridRow(const engine::Grid& row, std::uint64_t number);
  void fault(std::uint64_t number, std::string what);

  ParsedSink& sink_;
  engine::Grid grid_{};
  int rows_ = 0;
  std::uint64_t gridStart_ = 0;
  bool badGrid_ = false;  // the grid's fault is out; its rows are skipped
};

}  // namespace sudoku::batch
