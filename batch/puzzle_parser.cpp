#include "batch/puzzle_parser.h"

#include <array>

namespace sudoku::batch {
namespace {

constexpr std::uint8_t kNotACell = 0xFF;

// The value of each byte as a cell: 1-9, 0 empty, kNotACell.
constexpr std::array<std::uint8_t, 256> kCellValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotACell);
  for (char digit = '1'; digit <= '9'; ++digit) {
    values[static_cast<unsigned char>(digit)] = static_cast<std::uint8_t>(digit - '0');
  }
  for (const char empty : {'0', '.', '-', '*', '_'}) {
    values[static_cast<unsigned char>(empty)] = 0;
  }
  return values;
}();

std::uint8_t cellValue(char c) {
  return kCellValues[static_cast<unsigned char>(c)];
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// What may follow the 81 cells of a puzzle line before its other text.
bool isSeparator(char c) {
  return isBlank(c) || c == ':' || c == ',';
}

// Between the cells of a grid row or a spaced line.
bool isSpacer(char c) {
  return isBlank(c) || c == '|' || c == '+';
}

// A byte as a message shows it: 'x' when printable, its code otherwise.
std::string shown(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte > 0x20 && byte < 0x7F) {
    return std::string("'") + c + "'";
  }
  static constexpr char kHex[] = "0123456789abcdef";
  return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 15];
}

}  // namespace

void PuzzleParser::line(std::string_view text, std::uint64_t number, std::uint64_t length) {
  if (!text.empty() && text.back() == '\r' && text.size() == length) {
    text.remove_suffix(1);
    --length;
  }
  // The common form first, read at once: 81 cells and an end or a separator.
  if (text.size() >= 81 && (text.size() == 81 || isSeparator(text[81]))) {
    engine::Grid cells;
    bool allCells = true;
    for (int i = 0; i < 81; ++i) {
      cells[i] = cellValue(text[i]);
      allCells &= cells[i] != kNotACell;
    }
    if (allCells) {
      closeGrid();
      sink_.puzzle(cells);
      return;
    }
  }
  std::size_t first = 0;
  while (first < text.size() && isBlank(text[first])) {
    ++first;
  }
  if (first == text.size() && length == text.size()) {
    closeGrid();  // an empty line
    return;
  }
  if (first == 0 && text[0] == '#') {
    return;
  }
  // Cells with spacers between them: a grid row, a frame, a spaced line.
  engine::Grid cells{};
  std::uint64_t count = 0, dashes = 0;
  bool framed = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (isSpacer(c)) {
      framed |= c != ' ' && c != '\t';
      continue;
    }
    const std::uint8_t value = cellValue(c);
    if (value == kNotACell) {
      fault(number, "column " + std::to_string(i + 1) + ": " + shown(c) + " is not a cell");
      return;
    }
    dashes += c == '-';
    if (count < 81) {
      cells[count] = value;
    }
    ++count;
  }
  if (length > text.size()) {
    fault(number, "a line of " + std::to_string(length) + " characters is not a puzzle");
    return;
  }
  if (dashes == count && (framed || (rows_ > 0 && count != 9))) {
    return;  // a frame line
  }
  if (count == 9) {
    gridRow(cells, number);
  } else if (count == 81) {
    closeGrid();
    sink_.puzzle(cells);
  } else {
    fault(number, std::to_string(count) + " cells: a puzzle line has 81, a grid row 9");
  }
}

void PuzzleParser::end() {
  closeGrid();
}

void PuzzleParser::gridRow(const engine::Grid& row, std::uint64_t number) {
  if (badGrid_) {
    return;
  }
  if (rows_ == 9) {
    sink_.fault(number, "a tenth row: a grid has 9");
    badGrid_ = true;
    return;
  }
  if (rows_ == 0) {
    gridStart_ = number;
  }
  for (int column = 0; column < 9; ++column) {
    grid_[rows_ * 9 + column] = row[column];
  }
  ++rows_;
}

void PuzzleParser::closeGrid() {
  if (rows_ == 9 && !badGrid_) {
    sink_.puzzle(grid_);
  } else if (rows_ > 0 && !badGrid_) {
    sink_.fault(gridStart_, "a grid of " + std::to_string(rows_) + (rows_ == 1 ? " row" : " rows") +
                                ": a grid has 9");
  }
  rows_ = 0;
  badGrid_ = false;
}

// A line that is no puzzle. After a whole grid it stands alone; inside a
// grid it is the grid's fault, and the grid's other lines are skipped up to
// its end.
void PuzzleParser::fault(std::uint64_t number, std::string what) {
  if (rows_ == 9) {
    closeGrid();
  }
  if (badGrid_) {
    return;
  }
  badGrid_ = rows_ > 0;
  sink_.fault(number, std::move(what));
}

}  // namespace sudoku::batch
