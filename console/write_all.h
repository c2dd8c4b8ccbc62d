// Writing a whole byte string to a descriptor that does not wait for long:
// the terminal, the printer, standard error.
#pragma once

#include <string_view>

namespace sudoku {

// Writes all of `bytes` to `fd`, going on after signals; false when the
// descriptor refuses them, with errno telling why.
bool writeAll(int fd, std::string_view bytes);

}  // namespace sudoku
