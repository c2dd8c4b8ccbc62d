// Pipes for tests that hand one to the code under test, and reading what a
// pipe or a pseudo-terminal holds.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <string>

namespace sudoku::test {

// A pipe that closes both ends when it goes.
struct Pipe {
  Pipe() { (void)!::pipe(ends); }
  ~Pipe() {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int ends[2] = {-1, -1};
};

// Everything `fd` delivers until it stays quiet for `quietMs` milliseconds
// or ends.
inline std::string readAvailable(int fd, int quietMs = 50) {
  std::string got;
  char buffer[4096];
  pollfd look{fd, POLLIN, 0};
  while (::poll(&look, 1, quietMs) > 0) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

}  // namespace sudoku::test
