#include "console/printer.h"

#include <fcntl.h>

#include "console/write_all.h"

namespace sudoku {

namespace {
constexpr const char* kPrinterDevice = "/dev/lp0";
}  // namespace

bool Printer::available() {
  if (!tried_) {
    tried_ = true;
    fd_ = FileDescriptor(::open(kPrinterDevice, O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  }
  return fd_.valid();
}

void Printer::print(std::string_view bytes) {
  if (available()) {
    writeAll(fd_.get(), bytes);
  }
}

}  // namespace sudoku
