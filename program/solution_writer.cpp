#include "program/solution_writer.h"

#include "console/failures.h"
#include "program/cell_format.h"

namespace sudoku {

namespace {

constexpr const char* kSolutionFileName = "sudoopl.txt";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

SolutionFile::~SolutionFile() {
  if (open_) {
    try {
      closeAtEnd();
    } catch (const RunEnd&) {
      // The run is ending already; the file keeps what went out.
    }
  }
}

// An end before the close: a file replaced whole keeps its old content and
// the new bytes are dropped; a file written in place gets what is held back
// and keeps what went out.
void SolutionFile::closeAtEnd() {
  if (!open_) {
    return;
  }
  if (file_.replacesWhole()) {
    open_ = false;
    frame_.fileClosed(*this);
    held_ = 0;
    file_.discard();
    return;
  }
  finish(CallSite::closeSolution);
}

void SolutionFile::put(std::string_view bytes, CallSite site) {
  if (!buffersSolutionFile(frame_.profile())) {
    file_.write(bytes, site);
    return;
  }
  for (const char byte : bytes) {
    buffer_[held_++] = byte;
    if (held_ == kBufferSize) {
      writeOut(site);
    }
  }
}

void SolutionFile::writeOut(CallSite site) {
  if (!oldContentCut_) {
    oldContentCut_ = true;
    file_.cutContent(site);
  }
  const std::size_t count = held_;
  held_ = 0;  // dropped even when the write fails
  if (count > 0) {
    file_.write(std::string_view(buffer_.data(), count), site);
  }
}

// Writes out what is held back, then closes; the file counts as closed
// from the start, so a failure here is not met a second time.
void SolutionFile::finish(CallSite site) {
  open_ = false;
  frame_.fileClosed(*this);
  if (buffersSolutionFile(frame_.profile())) {
    try {
      writeOut(site);
    } catch (const RunEnd&) {
      file_ = OutputFile();  // closes without a report of its own
      throw;
    }
  }
  file_.close(site);
}

void SolutionFile::open() {
  const Profile profile = frame_.profile();
  file_ = OutputFile::open(profile, frame_.waits(), kSolutionFileName,
                           !buffersSolutionFile(profile), CallSite::openSolution);
  open_ = true;
  oldContentCut_ = false;
  held_ = 0;
  frame_.fileOpened(*this);
}

void SolutionFile::writeCell(const PuzzleState& state, int row, int column) {
  const std::string text = formatCell(frame_.profile(), state.gridValue(row, column), kFileField);
  put(text, column < kLastColumn ? CallSite::writeCell : CallSite::writeLastCell);
  if (column >= kLastColumn) {
    put(kLineEnd, CallSite::endSolutionLine);
  }
}

void SolutionFile::close() {
  finish(CallSite::closeSolution);
}

}  // namespace sudoku
