#include "console/screen.h"

#include <algorithm>

#include "console/failures.h"

namespace sudoku {

namespace {

constexpr int kPendingColumn = kScreenColumns + 1;
constexpr std::string_view kLineEnd = "\r\n";

constexpr std::uint8_t attributeOf(int foreground, int background) {
  return static_cast<std::uint8_t>((foreground >= 16 ? 128 : 0) + background * 16 +
                                   foreground % 16);
}

}  // namespace

Screen::Screen(Profile profile) : profile_(profile) {}

void Screen::redirectText(std::function<void(std::string_view)> output) {
  if (profile_ == Profile::first) {
    plainOutput_ = std::move(output);
  }
}

// Rows 1 to `lastRow` move up by one; the old row 1 is lost and `lastRow`
// becomes blanks.
void Screen::scrollUp(int lastRow, std::uint8_t blankAttribute) {
  std::move(cells_.begin() + 1, cells_.begin() + lastRow, cells_.begin());
  cells_[lastRow - 1].fill(ScreenCell{' ', blankAttribute});
}

void Screen::clearScreen() {
  for (Row& row : cells_) {
    row.fill(ScreenCell{' ', attribute_});
  }
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

void Screen::setForeground(int colour) {
  if (colour < 0 || colour > 31) {
    raiseFailure(FailureNumber::illegalFunctionCall, CallSite::setForeground);
  }
  foreground_ = colour;
  attribute_ = attributeOf(foreground_, background_);
}

void Screen::locateRow(int row) {
  if (row < 1 || row > kScreenRows) {
    raiseFailure(FailureNumber::illegalFunctionCall, CallSite::locateRow);
  }
  cursorRow_ = row;
}

void Screen::writeText(std::string_view text, TextKind kind) {
  if (writeTextCheck_) {
    writeTextCheck_();
  }
  const int length = static_cast<int>(text.size());
  if (plainOutput_) {
    // No columns here: the characters sent since the last line end stand in
    // for the cursor column, and nothing wraps.
    if (kind == TextKind::item && length > 0 && sentSinceLineEnd_ > 0 &&
        length > kScreenColumns - sentSinceLineEnd_) {
      endLine();
    }
  } else if (profile_ == Profile::first) {
    // A heading or message that does not fit on the rest of the row starts
    // on the next one, unless it starts in column 1 already.
    if (kind == TextKind::item && length > 0 && cursorColumn_ != 1 &&
        length > kPendingColumn - cursorColumn_) {
      endLine();
    }
  } else {
    // The second profile moves every text that fits on a row, cell fields
    // too, so that no field breaks across two rows.
    if (length <= kScreenColumns && cursorColumn_ + length - 1 > kScreenColumns) {
      endLine();
    }
  }
  if (plainOutput_) {
    writePlain(text);
    return;
  }
  for (const char character : text) {
    if (character == '\r' || character == '\n') {
      endLine();
    } else {
      putCharacter(character);
    }
  }
}

// Each stretch of the text between line ends goes out in one piece: one
// write for a heading or a cell instead of one for each of its characters.
// A CR or an LF in the text (either character of kLineEnd) ends the line.
void Screen::writePlain(std::string_view text) {
  while (!text.empty()) {
    const std::size_t stretch = std::min(text.find_first_of(kLineEnd), text.size());
    if (stretch > 0) {
      sendPlain(text.substr(0, stretch));
      sentSinceLineEnd_ += static_cast<int>(stretch);
      text.remove_prefix(stretch);
    } else {
      endLine();
      text.remove_prefix(1);
    }
  }
}

void Screen::putCharacter(char character) {
  if (cursorColumn_ == kPendingColumn) {
    endLine();
  }
  cells_[cursorRow_ - 1][cursorColumn_ - 1] =
      ScreenCell{static_cast<std::uint8_t>(character), attribute_};
  ++cursorColumn_;
  echo(std::string_view(&character, 1));
}

void Screen::endLine() {
  if (plainOutput_) {
    sendPlain(kLineEnd);
    sentSinceLineEnd_ = 0;
    return;
  }
  echo(kLineEnd);
  cursorColumn_ = 1;
  const int bottom = scrollsBottomRow(profile_) ? kScreenRows : kScreenRows - 1;
  if (cursorRow_ < bottom) {
    ++cursorRow_;
  } else {
    // On row 24 or 25 (first profile) rows 1-24 move up and row 25 stays;
    // the second profile moves all 25.
    scrollUp(bottom, attribute_);
    cursorRow_ = bottom;
  }
}

void Screen::sendPlain(std::string_view bytes) {
  plainOutput_(bytes);
  echo(bytes);
}

void Screen::echo(std::string_view bytes) {
  if (printerEcho_ && printer_) {
    printer_(bytes);
  }
}

void Screen::showNow() {
  if (show_) {
    show_(*this);
  }
}

void Screen::writeReport(std::string_view text) {
  if (reportCopy_) {
    reportCopy_(text);
  }
  if (profile_ == Profile::second) {
    writeReportOnScreen(text);
  } else if (plainOutput_) {
    plainOutput_(text);
  } else {
    writeReportAsTeletype(text);
  }
}

// Second profile: the report is written in light grey on black whatever
// colour was set, with the console's own line end.
void Screen::writeReportOnScreen(std::string_view text) {
  if (text.empty()) {
    return;
  }
  foreground_ = 7;
  background_ = 0;
  attribute_ = attributeOf(foreground_, background_);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      endLine();
    } else {
      putCharacter(text[i]);
    }
  }
}

// First profile on the console: the report is plain output that lands at the
// cursor. Each character keeps the attribute its cell has, a full row wraps
// to the next, and a line feed on row 25 moves all 25 rows up.
void Screen::writeReportAsTeletype(std::string_view text) {
  const auto lineFeed = [this] {
    if (cursorRow_ < kScreenRows) {
      ++cursorRow_;
    } else {
      scrollUp(kScreenRows, cells_[kScreenRows - 1][0].attribute);
    }
  };
  for (const char character : text) {
    if (character == '\r') {
      cursorColumn_ = 1;
      continue;
    }
    if (character == '\n') {
      lineFeed();
      continue;
    }
    if (cursorColumn_ > kScreenColumns) {
      cursorColumn_ = 1;
      lineFeed();
    }
    cells_[cursorRow_ - 1][cursorColumn_ - 1].character = static_cast<std::uint8_t>(character);
    ++cursorColumn_;
    if (cursorColumn_ > kScreenColumns) {
      cursorColumn_ = 1;
      lineFeed();
    }
  }
}

std::string Screen::rowText(int row) const {
  std::string text;
  for (const ScreenCell& c : cells_[row - 1]) {
    text.push_back(static_cast<char>(c.character));
  }
  return text;
}

}  // namespace sudoku
