#include "batch/run_output.h"

#include <unistd.h>

#include <cstring>

#include "batch/write_whole.h"

namespace sudoku::batch {

std::string printable(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      c = '?';
    }
  }
  return shown;
}

RunOutput::RunOutput(const BatchStreams& streams, bool quiet)
    : programName_(streams.programName),
      error_(streams.error),
      answers_(streams.output),
      // Answers on the terminal show the progress themselves, and a progress
      // line between them would break their lines.
      progress_(streams.error, !quiet && ::isatty(streams.output) != 1, streams.programName) {}

void RunOutput::message(std::string_view what) {
  failed_ = true;
  answers_.flush();
  progress_.clear();
  const std::string line = programName_ + ": " + std::string(what) + "\n";
  // Standard error refused too: nothing is left to tell it with.
  static_cast<void>(writeWhole(error_, line));
}

int RunOutput::finish() {
  answers_.flush();
  progress_.clear();
  if (answers_.state() == OutputSink::State::failed) {
    message(std::string("standard output: ") + std::strerror(answers_.error()));
  }
  return failed_ ? 1 : 0;
}

}  // namespace sudoku::batch
