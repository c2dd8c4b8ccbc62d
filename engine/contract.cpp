#include "engine/contract.h"

#include <cstdio>
#include <cstdlib>

namespace sudoku {

// One unbuffered write of a formatted line with no allocation, as the
// process may be in any state; then the abort.
void engineContractBroken(const char* condition, const char* file, int line) noexcept {
  char text[512];
  const int length =
      std::snprintf(text, sizeof text, "%s:%d: broken contract: %s\n", file, line, condition);
  if (length > 0) {
    std::fputs(text, stderr);
  }
  std::abort();
}

}  // namespace sudoku
