// Whole texts written to a descriptor that the batch's own buffering does
// not serve: the messages on standard error and the progress line.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace sudoku::batch {

// Writes all of `bytes` to `fd`, again after an interrupted write. Returns
// false when the descriptor refused them; what was left then is dropped.
inline bool writeWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace sudoku::batch
