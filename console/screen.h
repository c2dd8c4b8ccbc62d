// The 80x25 text screen held in memory: cells of character and attribute, the
// cursor, the current colour and the scrolling rules of each profile. Every
// console operation and every report acts on this model; a renderer keeps the
// real terminal in step with it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/profile.h"
#include "console/report_sink.h"

namespace sudoku {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr std::uint8_t kNormalAttribute = 7;  // light grey on black

struct ScreenCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = kNormalAttribute;
  bool operator==(const ScreenCell&) const = default;
};

// Rows and columns count from 1, as the program's statements count them.
//
//   column  1 ............................ 80 | 81
//   row  1  |                               | | pending: the row is full, the
//   ...     |      scrolling area           | | next character first ends
//   row 24  |  (rows 1-25 in the second     | | the line
//   row 25  |   profile)                    | |
//
// The cursor column is 1 to 81; 81 is the pending column.
class Screen final : public Console, public ReportSink {
 public:
  // The screen as the run starts: blanks in light grey, the cursor in
  // row 1, column 1.
  explicit Screen(Profile profile);
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // First profile, standard output not the console: writeText and endLine
  // (and the reports) send plain bytes to `output` instead of the screen.
  void redirectText(std::function<void(std::string_view)> output);
  // Also hands every report's text to `copy` (a run with no screen to show
  // it on).
  void copyReports(std::function<void(std::string_view)> copy) { reportCopy_ = std::move(copy); }
  // Runs at the start of every writeText: the second profile's break.
  void onWriteText(std::function<void()> check) { writeTextCheck_ = std::move(check); }
  // Runs when the terminal is to be brought up to date (showNow).
  void onShow(std::function<void(const Screen&)> show) { show_ = std::move(show); }
  // Where the printer echo sends its bytes; switchPrinterEcho turns it on and off.
  void setPrinter(std::function<void(std::string_view)> printer) { printer_ = std::move(printer); }
  void switchPrinterEcho() { printerEcho_ = !printerEcho_; }

  // Console
  void clearScreen() override;
  void setForeground(int colour) override;
  void locateRow(int row) override;
  void writeText(std::string_view text, TextKind kind) override;
  void endLine() override;
  void showNow() override;

  // ReportSink: the reports and the key prompt.
  void writeReport(std::string_view text) override;

  const ScreenCell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }
  // The characters of one row, trailing blanks included.
  std::string rowText(int row) const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  std::uint8_t attribute() const { return attribute_; }

 private:
  using Row = std::array<ScreenCell, kScreenColumns>;

  void scrollUp(int lastRow, std::uint8_t blankAttribute);
  void putCharacter(char character);
  void echo(std::string_view bytes);
  void writePlain(std::string_view text);
  void sendPlain(std::string_view bytes);
  void writeReportOnScreen(std::string_view text);
  void writeReportAsTeletype(std::string_view text);

  Profile profile_;
  std::array<Row, kScreenRows> cells_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  std::uint8_t attribute_ = kNormalAttribute;
  bool printerEcho_ = false;
  int sentSinceLineEnd_ = 0;  // redirected text: the column stands in for it
  std::function<void(std::string_view)> plainOutput_;
  std::function<void(std::string_view)> reportCopy_;
  std::function<void()> writeTextCheck_;
  std::function<void(const Screen&)> show_;
  std::function<void(std::string_view)> printer_;
};

}  // namespace sudoku
