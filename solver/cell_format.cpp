#include "solver/cell_format.h"

#include <cmath>

namespace sudoku {

// Placeholder until the full rules are in: whole values 0 to 9 only.
std::string formatCell(Profile, float value, std::string_view pattern) {
  std::string text(1, static_cast<char>('0' + static_cast<int>(std::lround(value)) % 10));
  text.append(pattern.substr(1));
  return text;
}

}  // namespace sudoku
