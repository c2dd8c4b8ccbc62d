#include "console/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "console/stream_sink.h"

namespace sudoku {

Printer::~Printer() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

Printer::Printer(Printer&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), tried_(std::exchange(other.tried_, false)) {}

void Printer::print(std::string_view bytes) {
  if (!tried_) {
    tried_ = true;
    fd_ = ::open("/dev/lp0", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd_ >= 0) {
    writeAll(fd_, bytes);
  }
}

}  // namespace sudoku
