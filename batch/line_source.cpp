#include "batch/line_source.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sudoku::batch {
namespace {

// Large enough that a read costs little per line (some 800 puzzle lines),
// small enough to come from the heap and to be reused warm: a larger buffer
// is mapped for the run and each of its pages faulted in by the first read
// (at 256 KiB, 1 % of a 3,000-puzzle run). A line longer than this is read
// as its head and its length.
constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

LineSource::LineSource(int fd, int wake)
    : fd_(fd), wake_(wake), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    mayWait_ = false;
    size_ = static_cast<std::uint64_t>(status.st_size);
  }
}

std::optional<SourceLine> LineSource::buffered() {
  const char* data = buffer_.get();
  if (skipping_) {
    const void* lf = std::memchr(data + begin_, '\n', end_ - begin_);
    if (lf == nullptr && !ended_) {
      skippedLength_ += end_ - begin_;
      begin_ = end_ = 0;
      return std::nullopt;
    }
    const std::size_t at = lf == nullptr ? end_ : static_cast<const char*>(lf) - data;
    skippedLength_ += at - begin_;
    begin_ = lf == nullptr ? end_ : at + 1;
    skipping_ = false;
    return SourceLine{std::string_view(longHead_.data(), longHead_.size()), ++lineNumber_,
                      skippedLength_};
  }
  if (begin_ == end_) {
    return std::nullopt;
  }
  const void* lf = std::memchr(data + begin_, '\n', end_ - begin_);
  if (lf != nullptr || ended_) {
    const std::size_t at = lf == nullptr ? end_ : static_cast<const char*>(lf) - data;
    const SourceLine line{std::string_view(data + begin_, at - begin_), ++lineNumber_, at - begin_};
    begin_ = lf == nullptr ? end_ : at + 1;
    return line;
  }
  if (begin_ == 0 && end_ == kBufferSize) {
    longHead_.assign(data, data + kLineHead);
    skippedLength_ = end_;
    skipping_ = true;
    begin_ = end_ = 0;
  }
  return std::nullopt;
}

int LineSource::fill() {
  if (ended_) {
    return 0;
  }
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  for (;;) {
    if (mayWait_) {
      // Wait for input or for the run's end, whichever comes first; a
      // descriptor left non-blocking by the caller waits here as well.
      pollfd waits[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
      const int ready = ::poll(waits, wake_ >= 0 ? 2 : 1, -1);
      if (ready < 0 && errno == EINTR) {
        continue;
      }
      if (ready > 0 && wake_ >= 0 && (waits[1].revents & POLLIN) != 0) {
        ended_ = true;
        return 0;
      }
    }
    const ssize_t got = ::read(fd_, buffer_.get() + end_, kBufferSize - end_);
    if (got > 0) {
      end_ += static_cast<std::size_t>(got);
      bytesRead_ += static_cast<std::uint64_t>(got);
      return 0;
    }
    if (got == 0) {
      ended_ = true;
      return 0;
    }
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
      continue;
    }
    const int error = errno;
    ended_ = true;
    return error;
  }
}

}  // namespace sudoku::batch
