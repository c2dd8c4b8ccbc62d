/*
 * Repeats the system's write call until no bytes are left, so empty input succeeds without a call.
 */
#include "console/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace sudoku {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    // After 3 of 10 bytes are taken, the next round offers the other 7.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace sudoku
