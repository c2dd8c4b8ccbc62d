// The lines of one input file descriptor, read in large blocks. A line is
// handed on as its head of at most kLineHead bytes with its whole length, so
// that a line of any length costs constant memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace sudoku::batch {

struct SourceLine {
  std::string_view head;  // valid until the next call on the source
  std::uint64_t number;   // 1 for the first line
  std::uint64_t length;   // the whole line's length, without its LF
};

class LineSource {
 public:
  static constexpr std::size_t kLineHead = 4096;

  // Reads `fd` (not owned). `wake` is a descriptor that becomes readable when
  // the run is to stop, so that a wait for input ends; -1 for none.
  LineSource(int fd, int wake);

  // The next line already in memory, or nothing when the next one needs a
  // read (or the input is over: see ended()).
  std::optional<SourceLine> buffered();
  // Reads more; it waits when the input has nothing yet. Returns 0, or the
  // errno of a failed read (the input then counts as ended). Stops without
  // reading when `wake` is readable.
  int fill();

  bool ended() const { return ended_; }
  // Whether a read may wait (a pipe, a terminal, a socket), as a regular
  // file's does not.
  bool mayWait() const { return mayWait_; }
  // The bytes read so far and the file's size where it is known (0 if not).
  std::uint64_t bytesRead() const { return bytesRead_; }
  std::uint64_t size() const { return size_; }

 private:
  int fd_;
  int wake_;
  // Left uninitialised: only what a read fills is touched, so a short input
  // costs the pages it takes and no more.
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0, end_ = 0;  // the unread bytes
  std::uint64_t lineNumber_ = 0;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t size_ = 0;
  bool ended_ = false;
  bool mayWait_ = true;
  // A line longer than the buffer: its head was handed on, the rest is
  // skipped up to its LF.
  bool skipping_ = false;
  std::uint64_t skippedLength_ = 0;
  std::vector<char> longHead_;
};

}  // namespace sudoku::batch
