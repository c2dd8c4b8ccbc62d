#include "console/file_descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace sudoku {

int FileDescriptor::close() {
  // Emptied before closing, so a repeated close cannot hit a reused descriptor number.
  const int fd = std::exchange(fd_, -1);
  if (fd < 0 || ::close(fd) == 0 || errno == EINTR) {
    return 0;
  }
  return errno;
}

}  // namespace sudoku
