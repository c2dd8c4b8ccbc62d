// Standard output of a batch run: lines gathered in a large buffer and
// written whole. A refused write ends the output: a closed pipe quietly, any
// other refusal with its errno for the message.
#pragma once

#include <memory>
#include <string_view>

namespace sudoku::batch {

class OutputSink {
 public:
  enum class State { open, closedPipe, failed };

  explicit OutputSink(int fd);

  // Room for `size` bytes at the end of the buffer, to be written into and
  // then committed; flushes first when the buffer is full.
  // REQUIRES: size <= kRoom.
  char* reserve(std::size_t size);
  void commit(std::size_t size) { used_ += size; }
  void append(std::string_view text);

  // Writes what is buffered; false once the output is refused.
  bool flush();

  State state() const { return state_; }
  int error() const { return error_; }

  static constexpr std::size_t kRoom = 4096;

 private:
  int fd_;
  std::unique_ptr<char[]> buffer_;  // uninitialised: written before it is read
  std::size_t used_ = 0;
  State state_ = State::open;
  int error_ = 0;
};

}  // namespace sudoku::batch
