// Where the run frame sends its reports and the key prompt (the screen), and
// the keys its key prompt waits for (the keyboard).
#pragma once

#include <string_view>

namespace sudoku {

class ReportSink {
 public:
  virtual ~ReportSink() = default;

  // Writes report text where the profile's reports go. A CR LF pair in the
  // text is a line end. Never fails: a report that cannot be written is lost.
  virtual void writeReport(std::string_view text) = 0;

  // Brings whatever shows the reports up to date, before a wait or the end.
  virtual void showNow() = 0;
};

// The keys the termination sequence needs: the key prompt's wait.
class KeyPrompt {
 public:
  virtual ~KeyPrompt() = default;
  virtual void discardTypeAhead() = 0;
  // Waits for one key from standard input, without echo.
  virtual void waitForKey() = 0;
};

}  // namespace sudoku
