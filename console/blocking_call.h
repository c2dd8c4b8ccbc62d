// System calls that may wait without end: opening a FIFO that has no other
// end yet, reading a pipe whose writer is slow, writing to a pipe that
// nobody reads. While one waits, the run still acts on the keys: before each
// try the wait step runs (the run's per-statement check: in the first
// profile a break ends the run there, a pause waits for its key), and a key
// that comes during the wait interrupts it so that the step runs at once.
#pragma once

#include <cerrno>

#include "console/report_sink.h"
#include "console/signals.h"
#include "console/statement_check.h"

namespace sudoku {

// What the run's blocking calls do around their waits: the check that runs
// before each try, and the screen shown before a call that will wait. The
// run frame makes the run's (Frame::waits); the default one has neither, so
// a call there simply waits.
class Waits {
 public:
  Waits() = default;
  // `check` and `shown` must outlive every blocking call made with these
  // waits.
  Waits(const StatementCheck& check, ReportSink& shown) : check_(&check), shown_(&shown) {}

  // Just before a call that will wait: the terminal is brought up to date,
  // so that it shows the current screen while the run waits.
  void announce() const;
  // Runs the check; it may end the run (it throws).
  void runCheck() const;
  // True when an event waits for the check.
  bool checkDue() const;
  // True (once) when a break came while the run is ending, whose check then
  // does nothing: the wait is given up instead, so that Ctrl+C also ends a
  // wait of the termination (a report to a pipe that nobody reads).
  bool breakGivesUp() const;

 private:
  const StatementCheck* check_ = nullptr;
  ReportSink* shown_ = nullptr;
};

// Waits with neither check nor screen.
inline constexpr Waits kNoWaits{};

// Whether a read (POLLIN) or a write (POLLOUT) on `fd` would wait now.
bool wouldWait(int fd, short events);
// Whether `name` is a FIFO, whose opening waits for the other end.
bool isFifo(const char* name);

// Runs `call` (a system call returning -1 with errno on failure) until it
// does not fail with EINTR, running the wait check of `waits` before each
// try. The check may end the run (it throws); errno is the call's own
// afterwards. A wait that breakGivesUp ends fails with EINTR.
template <class Call>
auto blockingCall(const Waits& waits, Call call) -> decltype(call()) {
  for (;;) {
    waits.runCheck();
    decltype(call()) result;
    int error = 0;
    {
      signals::WaitWindow window;
      if (waits.checkDue()) {
        continue;  // an event came since the check: act on it first
      }
      result = call();
      error = errno;
    }
    if (result >= 0 || error != EINTR || waits.breakGivesUp()) {
      errno = error;
      return result;
    }
  }
}

}  // namespace sudoku
