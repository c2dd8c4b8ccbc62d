#include "console/contract.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace sudoku {

// Written with one write and no allocation, as the process may be in any
// state; the abort then leaves the terminal usable (signals.h).
void contractBroken(const char* condition, const char* file, int line) noexcept {
  char text[512];
  const int length =
      std::snprintf(text, sizeof text, "%s:%d: broken contract: %s\n", file, line, condition);
  if (length > 0) {
    const auto size = static_cast<std::size_t>(length) < sizeof text ? length : sizeof text - 1;
    (void)!::write(STDERR_FILENO, text, static_cast<std::size_t>(size));
  }
  std::abort();
}

}  // namespace sudoku
