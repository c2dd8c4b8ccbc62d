// The one owner of an open file descriptor: move-only, closed when its owner
// goes. Files, the controlling terminal and the printer all hold theirs in one.
#pragma once

#include <utility>

namespace sudoku {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  // The descriptor, or -1 when none is held.
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

  // Closes the descriptor and returns 0, or the errno of a refused close;
  // the descriptor is released either way (an interrupted close counts as
  // done, as it does on Linux).
  int close();
  // Closes without looking at the outcome.
  void reset() { close(); }

 private:
  int fd_ = -1;
};

}  // namespace sudoku
