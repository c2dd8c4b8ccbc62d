// The one line of progress a long batch run shows on standard error when
// that is a terminal and the answers go elsewhere: puzzles done, their rate
// and the share of the input read where its size is known. Drawn once the
// run has taken a second, redrawn at most ten times a second, removed at the
// end, and only while the run is the terminal's foreground job. It is plain
// text with carriage returns and blanks, and it changes no terminal mode.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace sudoku::batch {

class ProgressLine {
 public:
  // Shows nothing unless `enabled` and `fd` is a terminal.
  ProgressLine(int fd, bool enabled, std::string programName);
  ~ProgressLine() { clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // The run has done `done` puzzles and read `share` of its input (0 to 1).
  // Cheap: it only reads the clock unless a redraw is due.
  void update(std::uint64_t done, std::optional<double> share);
  // Removes the line if it is shown; before any other text on the terminal.
  void clear();

 private:
  void draw(const std::string& text);

  int fd_;
  bool enabled_;
  std::string programName_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point nextDraw_;
  std::size_t shownLength_ = 0;  // 0: nothing shown
};

// The line's text, e.g. "sudoku: 1234567 puzzles, 250000/s, 43%".
std::string progressText(const std::string& programName, std::uint64_t done, double seconds,
                         std::optional<double> share);

}  // namespace sudoku::batch
