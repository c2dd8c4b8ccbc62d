// The first profile's text for a redirected standard output: headings,
// cells, messages and reports as plain bytes. When standard output refuses
// them (a full disk, a device error, a pipe whose reader is gone while
// SIGPIPE is ignored), the run goes on without the rest of the copy, and at
// its end the refusal is named on standard error and the run fails.
#pragma once

#include <string_view>

#include "console/blocking_call.h"

namespace sudoku {

class TextCopy {
 public:
  // Writes to `fd` with `waits`, which must outlive the copy.
  TextCopy(int fd, const Waits& waits);

  // Writes `bytes`. This is a blocking call (blocking_call.h): a break while
  // a full pipe waits ends the run here, and the copy is then given up
  // quietly, report included, since nothing more can reach that pipe soon.
  void write(std::string_view bytes);

  // When a write was refused: writes "<program>: standard output: <reason>"
  // and a line end to `errorFd` (standard error) and returns true.
  bool reportLoss(const char* program, int errorFd) const;

 private:
  int fd_;
  const Waits& waits_;
  bool mayWait_;          // a pipe or socket, which can be full
  int error_ = 0;         // the errno of the first refusal
  bool givenUp_ = false;  // refused, or ended by a break
};

}  // namespace sudoku
