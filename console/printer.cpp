/*
 * Each print passes through the lazy open, dropping bytes without a valid descriptor.
 */
#include "console/printer.h"

#include <fcntl.h>

#include "console/write_all.h"

namespace sudoku {

bool Printer::available() {
  if (!tried_ && device_ != nullptr) {
    // A failed open counts too: it is never retried.
    tried_ = true;
    fd_ = FileDescriptor(::open(device_, O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  }
  return fd_.valid();
}

void Printer::print(std::string_view bytes) {
  if (available()) {
    writeAll(fd_.get(), bytes);
  }
}

}  // namespace sudoku
