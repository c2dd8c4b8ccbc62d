// What a batch run writes: its answers to standard output, its messages to
// standard error in step with them, the progress line, and the exit status
// they add up to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "batch/batch_run.h"
#include "batch/output_sink.h"
#include "batch/progress_line.h"

namespace sudoku::batch {

class RunOutput {
 public:
  RunOutput(const BatchStreams& streams, bool quiet);

  OutputSink& answers() { return answers_; }
  // Writes "PROGRAM: what" as one line on standard error, after the answers
  // before it, and makes the run's status a failure.
  void message(std::string_view what);
  void progress(std::uint64_t done, std::optional<double> share) { progress_.update(done, share); }
  // Whether answers can still go out.
  bool open() const { return answers_.state() == OutputSink::State::open; }

  // Flushes, names a refused standard output, removes the progress line;
  // returns the exit status.
  int finish();

 private:
  std::string programName_;
  int error_;
  OutputSink answers_;
  ProgressLine progress_;
  bool failed_ = false;
};

// A name as a message shows it: control characters, which a terminal would
// act on, as '?'.
std::string printable(std::string_view name);

}  // namespace sudoku::batch
