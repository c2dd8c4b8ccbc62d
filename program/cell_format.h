// Renders one cell value into a one-digit field with the field's blanks.
#pragma once

#include <string>
#include <string_view>

#include "console/profile.h"

namespace sudoku {

// The two field patterns: the screen views' and the solution file's.
inline constexpr std::string_view kScreenField = "#  ";
inline constexpr std::string_view kFileField = "# ";

// The number text of `value` followed by the blanks of `pattern`. A value
// that does not fit the one digit widens the text (overflow mark "%").
std::string formatCell(Profile profile, float value, std::string_view pattern);

}  // namespace sudoku
