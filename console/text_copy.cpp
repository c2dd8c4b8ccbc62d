/*
 * Sends bytes to a descriptor until the first refusal or exception, after which write() does
 * nothing; error_ alone decides whether reportLoss() speaks.
 */
#include "console/text_copy.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "console/blocking_call.h"
#include "console/write_all.h"

namespace sudoku {

namespace {
bool isPipeOrSocket(int fd) {
  struct stat status {};
  // A failed fstat counts as neither, so no wait is announced.
  return ::fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}
}  // namespace

TextCopy::TextCopy(int fd, const Waits& waits)
    : fd_(fd), waits_(waits), mayWait_(isPipeOrSocket(fd)) {}

void TextCopy::write(std::string_view bytes) {
  if (givenUp_) {
    return;
  }
  try {
    while (!bytes.empty()) {
      if (mayWait_ && wouldWait(fd_, POLLOUT)) {
        waits_.announce();
      }
      const ssize_t put =
          blockingCall(waits_, [&] { return ::write(fd_, bytes.data(), bytes.size()); });
      if (put <= 0) {
        // A zero return sets no errno and would repeat the loop unchanged, so it counts as EIO.
        error_ = put < 0 ? errno : EIO;
        givenUp_ = true;
        return;
      }
      // After a short write, say 4096 of 10000 bytes, 5904 remain.
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
  } catch (...) {
    // error_ stays 0 here, so reportLoss() returns false.
    givenUp_ = true;
    throw;
  }
}

bool TextCopy::reportLoss(const char* program, int errorFd) const {
  if (error_ == 0) {
    return false;
  }
  const std::string line =
      std::string(program) + ": standard output: " + std::strerror(error_) + "\n";
  writeAll(errorFd, line);
  return true;
}

}  // namespace sudoku
