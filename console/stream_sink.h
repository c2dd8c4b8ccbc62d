// Reports written as plain bytes to a file descriptor: the first profile's
// reports when standard output is not the console.
#pragma once

#include "console/report_sink.h"

namespace sudoku {

class StreamSink final : public ReportSink {
 public:
  explicit StreamSink(int fd) : fd_(fd) {}
  void writeReport(std::string_view text) override;
  void showNow() override {}

 private:
  int fd_;
};

// Writes all of `bytes` to `fd`, retrying after signals; false when the
// descriptor refuses them.
bool writeAll(int fd, std::string_view bytes);

}  // namespace sudoku
