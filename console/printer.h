// The printer device that the first profile's printer echo writes to. The
// echo is offered only when the device opens for writing; it is opened once,
// when the keyboard asks whether it is there, and kept open for the echo.
#pragma once

#include <string_view>

#include "console/file_descriptor.h"

namespace sudoku {

class Printer {
 public:
  // The printer at the device path `device`; nullptr for none.
  explicit Printer(const char* device) : device_(device) {}
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Whether the printer device can be written to; opens it the first time.
  bool available();

  // Sends `bytes` to the printer; lost when it is not there or refuses them.
  void print(std::string_view bytes);

 private:
  const char* device_;
  FileDescriptor fd_;
  bool tried_ = false;
};

}  // namespace sudoku
