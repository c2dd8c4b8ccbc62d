// The frame the program's statements run in: start-up and end-of-run steps,
// the per-statement check, the files still open, and the termination sequence
// that every run ends with.
#pragma once

#include <functional>
#include <vector>

#include "console/blocking_call.h"
#include "console/failures.h"
#include "console/profile.h"
#include "console/report_sink.h"
#include "console/statement_check.h"

namespace sudoku {

// Exit statuses of the process.
constexpr int kExitNormal = 0;
constexpr int kExitFailure = 1;
constexpr int kExitBreak = 130;

// A file that the termination sequence closes when the run ends while it is
// still open: its buffered output is written out first.
class OpenFile {
 public:
  virtual ~OpenFile() = default;
  // Writes out what is held back and closes. May raise a failure; the
  // termination sequence then goes on without it.
  virtual void closeAtEnd() = 0;
};

class Frame {
 public:
  Frame(Profile profile, ReportSink& reports, KeyPrompt& keys);
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  Profile profile() const { return profile_; }

  // Whether standard input and standard output are the console; decided once
  // at start.
  void setConsoleFlags(bool consoleInput, bool consoleOutput);

  // Steps registered before the run; start-up steps run in the order added
  // before the first statement, end-of-run steps in the order added at the end.
  void addStartupStep(std::function<void()> step);
  void addEndStep(std::function<void()> step);

  // The check that runs before every statement, and the one step it runs
  // while `trigger` is non-zero. Only one is ever installed.
  const StatementCheck& checkStatement() const { return check_; }
  void installStatementStep(const volatile std::sig_atomic_t& trigger, std::function<void()> step) {
    check_.install(trigger, std::move(step));
  }

  // The waits of the run's blocking calls: its statement check before each
  // try, and its reports shown before a wait.
  const Waits& waits() const { return waits_; }

  // Files register while open so that every end of the run closes them.
  void fileOpened(OpenFile& file);
  void fileClosed(OpenFile& file);

  // The program's last effect is done (its solution file is in place): from
  // now on the run ends as it is ending, and a key that comes (Ctrl+C,
  // Ctrl+\) changes nothing, as it changes nothing once the run has ended.
  void endReached() { check_.suspend(); }

  // Runs the start-up steps and then `program`, which ends by endProgram,
  // raiseFailure or raiseBreak (returning counts as endProgram). Writes the
  // report, runs the termination sequence and returns the exit status.
  int run(const std::function<void()>& program);

 private:
  void writeReport(const RunEnd& end);
  void terminate(const RunEnd& end);
  void promptForKey();

  Profile profile_;
  ReportSink& reports_;
  KeyPrompt& keys_;
  bool consoleInput_ = false;
  bool consoleOutput_ = false;
  std::vector<std::function<void()>> startupSteps_;
  std::vector<std::function<void()>> endSteps_;
  std::vector<OpenFile*> openFiles_;
  StatementCheck check_;
  Waits waits_{check_, reports_};
};

}  // namespace sudoku
