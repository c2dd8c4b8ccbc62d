#include "batch/output_sink.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sudoku::batch {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

OutputSink::OutputSink(int fd)
    : fd_(fd), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

char* OutputSink::reserve(std::size_t size) {
  if (used_ + size > kBufferSize) {
    flush();
  }
  return buffer_.get() + used_;
}

void OutputSink::append(std::string_view text) {
  while (!text.empty()) {
    const std::size_t part = std::min(text.size(), kRoom);
    std::memcpy(reserve(part), text.data(), part);
    commit(part);
    text.remove_prefix(part);
  }
}

bool OutputSink::flush() {
  std::size_t done = 0;
  while (state_ == State::open && done < used_) {
    const ssize_t wrote = ::write(fd_, buffer_.get() + done, used_ - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor left non-blocking by the caller: wait until it takes more.
      pollfd wait{fd_, POLLOUT, 0};
      ::poll(&wait, 1, -1);
    } else {
      error_ = wrote < 0 ? errno : EIO;
      state_ = error_ == EPIPE ? State::closedPipe : State::failed;
    }
  }
  // Once refused, what is left is dropped: nothing more can go out.
  used_ = 0;
  return state_ == State::open;
}

}  // namespace sudoku::batch
