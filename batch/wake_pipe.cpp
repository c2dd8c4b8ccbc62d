/*
 * Signals a stop in two ways: a flag to poll, and a pipe byte that can end a wait.
 */
#include "batch/wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace sudoku::batch {

WakePipe::WakePipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    read_ = ends[0];
    write_ = ends[1];
  }
}

WakePipe::~WakePipe() {
  if (read_ >= 0) {
    ::close(read_);
    ::close(write_);
  }
}

void WakePipe::raise() {
  raised_.store(true, std::memory_order_release);
  if (write_ >= 0) {
    const char byte = 1;
    // A full pipe refuses the byte without blocking, but is already readable.
    [[maybe_unused]] const ssize_t wrote = ::write(write_, &byte, 1);
  }
}

}  // namespace sudoku::batch
