#include "console/run_frame.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

#include "console/failure_report.h"

namespace sudoku {

namespace {
// The key prompt's short fixed wait before the typed-ahead keys are thrown
// away: a key that was typed just before the prompt showed does not answer it.
constexpr std::chrono::milliseconds kKeyPromptDelay{50};
}  // namespace

Frame::Frame(Profile profile, ReportSink& reports, KeyPrompt& keys)
    : profile_(profile), reports_(reports), keys_(keys) {
  // The puzzle file and the solution file: registering them allocates
  // nothing during the run.
  openFiles_.reserve(2);
}

void Frame::setConsoleFlags(bool consoleInput, bool consoleOutput) {
  consoleInput_ = consoleInput;
  consoleOutput_ = consoleOutput;
}

void Frame::addStartupStep(std::function<void()> step) {
  startupSteps_.push_back(std::move(step));
}

void Frame::addEndStep(std::function<void()> step) {
  endSteps_.push_back(std::move(step));
}

void Frame::fileOpened(OpenFile& file) {
  openFiles_.push_back(&file);
}

void Frame::fileClosed(OpenFile& file) {
  std::erase(openFiles_, &file);
}

int Frame::run(const std::function<void()>& program) {
  RunEnd end{EndKind::normal, {}, std::nullopt};
  try {
    for (const auto& step : startupSteps_) {
      step();
    }
    program();
  } catch (const RunEnd& caught) {
    end = caught;
  } catch (const std::bad_alloc&) {
    // The files raise a shortage of memory at their own open (the read
    // buffer, the new file's name), and the screen's output is reserved at
    // start. What may still allocate is a cell's short text as it is
    // formatted; a shortage there is reported at the puzzle file's open,
    // the run's first call that allocates.
    end = RunEnd{EndKind::failure, FailureNumber::outOfMemory, CallSite::openPuzzle};
  }
  check_.suspend();
  writeReport(end);
  terminate(end);
  switch (end.kind) {
    case EndKind::normal:
      return kExitNormal;
    case EndKind::failure:
      return kExitFailure;
    case EndKind::broken:
      return kExitBreak;
  }
  return kExitFailure;
}

void Frame::writeReport(const RunEnd& end) {
  switch (end.kind) {
    case EndKind::normal:
      return;
    case EndKind::failure:
      reports_.writeReport(
          failureReport(profile_, end.number, end.site.value_or(CallSite::openPuzzle)));
      return;
    case EndKind::broken:
      reports_.writeReport(breakReport(profile_));
      return;
  }
}

// The termination sequence, after endProgram, a failure or the break.
void Frame::terminate(const RunEnd& end) {
  // 1. Every open file is closed, its buffer written out first. A failure
  //    while closing here ends nothing more: the run is ending already.
  while (!openFiles_.empty()) {
    OpenFile* file = openFiles_.back();
    openFiles_.pop_back();
    try {
      file->closeAtEnd();
    } catch (const RunEnd&) {
    }
  }
  // 2. The key prompt, after a failure or a break when both standard input
  //    and standard output are the console.
  if (end.kind != EndKind::normal && hasKeyPrompt(profile_) && consoleInput_ && consoleOutput_) {
    promptForKey();
  }
  // 3. The end-of-run steps: the console's, then the keyboard's.
  reports_.showNow();
  for (const auto& step : endSteps_) {
    step();
  }
}

void Frame::promptForKey() {
  reports_.writeReport(kKeyPromptText);
  reports_.showNow();
  std::this_thread::sleep_for(kKeyPromptDelay);
  keys_.discardTypeAhead();
  keys_.waitForKey();
  reports_.writeReport(kKeyPromptEnd);
}

}  // namespace sudoku
