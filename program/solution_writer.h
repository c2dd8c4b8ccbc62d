// Writes the grid to "sudoopl.txt", cell by cell, as the result view is drawn.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "console/files.h"
#include "console/run_frame.h"
#include "program/puzzle_state.h"

namespace sudoku {

// "sudoopl.txt" from openSolution to closeSolution. While open it is
// registered with the frame, so that every end of the run closes it.
//
// A regular file (or a missing one) is replaced whole (files.h): the bytes
// go to a new file beside it, which takes its place at closeSolution, and
// every earlier end (a break, a failure, a signal) removes the new file and
// leaves the old one as it was. A FIFO, a device or a file in a folder that
// takes no new file is written in place, and an earlier end closes it with
// its held-back bytes written out.
//
// First profile: the bytes are held in a 512-byte buffer that goes out when
// it is full and at the close. A file written in place keeps its old
// content until the first buffer goes out, which cuts it away just before,
// so that the file then holds exactly what was written (also nothing at
// all). Second profile: every cell and line end goes out at once, and a
// file written in place is emptied at the open.
//
// A buffer that could not be written out is dropped: the failure ends the
// run, and the termination's close then only closes the file.
class SolutionFile final : public OpenFile {
 public:
  static constexpr std::size_t kBufferSize = 512;

  explicit SolutionFile(Frame& frame) : frame_(frame) {}
  SolutionFile(const SolutionFile&) = delete;
  SolutionFile& operator=(const SolutionFile&) = delete;
  // Still open: written out and closed, without a report.
  ~SolutionFile() override;

  // Opens "sudoopl.txt" for writing (created when missing) and registers
  // it with the frame.
  void open();
  // Appends the cell text of gridValues[row][column] by the pattern "# ", and
  // CR LF after column 9.
  void writeCell(const PuzzleState& state, int row, int column);
  // Writes out what is held back and closes the file.
  void close();

  void closeAtEnd() override;

 private:
  void put(std::string_view bytes, CallSite site);
  void writeOut(CallSite site);
  void finish(CallSite site);

  Frame& frame_;
  OutputFile file_;
  bool open_ = false;
  bool oldContentCut_ = false;
  std::array<char, kBufferSize> buffer_{};
  std::size_t held_ = 0;
};

// The program flow's three operations on the solution file.
inline void openSolution(SolutionFile& file) {
  file.open();
}
inline void writeSolutionCell(SolutionFile& file, const PuzzleState& state, int row, int column) {
  file.writeCell(state, row, column);
}
inline void closeSolution(SolutionFile& file) {
  file.close();
}

}  // namespace sudoku
