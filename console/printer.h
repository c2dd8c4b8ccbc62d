// The printer device that the first profile's printer echo writes to, opened
// when the echo first sends something.
#pragma once

#include <string_view>

namespace sudoku {

class Printer {
 public:
  Printer() = default;
  ~Printer();
  Printer(Printer&& other) noexcept;
  Printer& operator=(Printer&&) = delete;
  Printer(const Printer&) = delete;

  // Sends `bytes` to the printer; lost when it cannot be opened or refuses them.
  void print(std::string_view bytes);

 private:
  int fd_ = -1;
  bool tried_ = false;
};

}  // namespace sudoku
