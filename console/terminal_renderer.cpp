#include "console/terminal_renderer.h"

#include <algorithm>

#include "console/cp437.h"

namespace sudoku {

namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kWrapOff = "\x1b[?7l";
constexpr std::string_view kWrapOn = "\x1b[?7h";
constexpr std::string_view kResetAttributes = "\x1b[0m";
// Erases the whole window, in the terminal's own colours: outside the 80x25
// screen the window stays the terminal's.
constexpr std::string_view kClearWindow = "\x1b[2J";
// CAN ends an escape sequence that is half sent without acting on it.
constexpr std::string_view kCancel = "\x18";

// The IBM palette counts blue, green, cyan, red, magenta, brown, grey; the
// SGR colours count red, green, yellow, blue, magenta, cyan, white.
constexpr int kSgrColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::string attributeSequence(std::uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string sgr = "\x1b[0;";
  if ((attribute & 0x80) != 0) {
    sgr += "5;";
  }
  sgr += std::to_string(foreground < 8 ? 30 + kSgrColour[foreground]
                                       : 90 + kSgrColour[foreground - 8]);
  sgr += ';';
  sgr += std::to_string(40 + kSgrColour[background]);
  sgr += 'm';
  return sgr;
}

// The largest update is a full draw: the preparation, then for every cell a
// cursor move, an attribute and a glyph, then the cursor.
static_assert(TerminalRenderer::kMaxUpdateBytes >=
              32 + kScreenRows * kScreenColumns *
                       (sizeof "\x1b[25;80H" + sizeof "\x1b[0;5;97;47m" + 3));

TerminalRenderer::TerminalRenderer(int rows, int columns)
    : rows_(std::max(rows, 1)), columns_(std::max(columns, 1)) {
  // Reserved at start, as the whole run's output: a shortage of memory is
  // then the start-up failure, never one in the middle of a draw.
  update_.reserve(kMaxUpdateBytes);
  end_.reserve(kMaxEndBytes);
}

std::string_view TerminalRenderer::startSequence() {
  static const std::string sequence = std::string(kHideCursor) + std::string(kWrapOff);
  return sequence;
}

std::string TerminalRenderer::cursorTo(int row, int column) const {
  return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

void TerminalRenderer::resize(int rows, int columns) {
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
  forget();
}

int TerminalRenderer::shownRows() const {
  return std::min(rows_, kScreenRows);
}

int TerminalRenderer::firstShownRow(const Screen& screen) const {
  return std::max(1, screen.cursorRow() - shownRows() + 1);
}

namespace {
// A cell that shows something: a glyph other than a blank, or a background
// other than black.
bool visible(const ScreenCell& cell) {
  const bool blankGlyph = cell.character == ' ' || cell.character == 0 || cell.character == 0xFF;
  return !blankGlyph || (cell.attribute & 0x70) != 0;
}
}  // namespace

std::string_view TerminalRenderer::recordUpdate(const Screen& screen) {
  std::string& out = update_;
  out.clear();
  if (!known_) {
    out += startSequence();
    out += kResetAttributes;
    out += kClearWindow;
  }
  const int rows = shownRows();
  const int columns = std::min(columns_, kScreenColumns);
  const int top = firstShownRow(screen);
  int attribute = -1;  // not known to the terminal yet in this update
  int atRow = 0;       // where the terminal's cursor stands, 0 when unknown
  int atColumn = 0;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const ScreenCell& cell = screen.cell(top + row - 1, column);
      ScreenCell& shown = shown_[row - 1][column - 1];
      if (known_ && shown == cell) {
        continue;
      }
      if (row != atRow || column != atColumn) {
        out += cursorTo(row, column);
      }
      if (cell.attribute != attribute) {
        out += attributeSequence(cell.attribute);
        attribute = cell.attribute;
      }
      appendGlyph(out, cell.character);
      shown = cell;
      atRow = row;
      // Without wrapping the cursor stays on the terminal's last column.
      atColumn = column < columns_ ? column + 1 : 0;
    }
  }
  known_ = true;
  drawn_ = true;
  showsText_ = false;
  for (int row = 0; row < rows && !showsText_; ++row) {
    showsText_ = std::any_of(shown_[row].begin(), shown_[row].begin() + columns, visible);
  }
  // While the row is full (column 81) the cursor stands in column 80.
  const int row = screen.cursorRow() - top + 1;
  const int column = std::min({screen.cursorColumn(), kScreenColumns, columns});
  if (out.empty() && !showsText_) {
    // Nothing of the run's to stand beside: the cursor stays after whatever
    // another program (the reader of a pipe) wrote meanwhile.
    cursorRow_ = 0;
  } else if (!out.empty() || row != cursorRow_ || column != cursorColumn_) {
    if (row != atRow || column != atColumn) {
      out += cursorTo(row, column);
    }
    cursorRow_ = row;
    cursorColumn_ = column;
  }
  return out;
}

std::string_view TerminalRenderer::endSequence(const Screen& screen) {
  end_.clear();
  appendEndSequence(screen, end_);
  return end_;
}

void TerminalRenderer::appendEndSequence(const Screen& screen, std::string& out) const {
  if (!drawn_) {
    return;
  }
  const int row = screen.cursorRow() - firstShownRow(screen) + 1;
  out += kResetAttributes;
  out += kWrapOn;
  if (!showsText_) {
    // Nothing of the run to stay clear of.
  } else if (screen.cursorColumn() == 1) {
    out += cursorTo(row, 1);
  } else if (row < rows_) {
    out += cursorTo(row + 1, 1);
  } else {
    // On the terminal's last row the next line is a new one: the line feed
    // moves every row up by one (the first goes to the terminal's history)
    // and leaves a blank last row in the pen just reset.
    out += cursorTo(row, 1);
    out += '\n';
  }
  out += kShowCursor;
}

std::string_view TerminalRenderer::abortSequence(const Screen& screen) {
  end_.clear();
  if (drawn_) {
    end_ += kCancel;
    appendEndSequence(screen, end_);
  }
  return end_;
}

}  // namespace sudoku
