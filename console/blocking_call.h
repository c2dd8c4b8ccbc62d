// System calls that may wait without end: opening a FIFO that has no other
// end yet, reading a pipe whose writer is slow, writing to a pipe that
// nobody reads. While one waits, the run still acts on the keys: before each
// try the wait step runs (the run's per-statement check: in the first
// profile a break ends the run there, a pause waits for its key), and a key
// that comes during the wait interrupts it so that the step runs at once.
#pragma once

#include <cerrno>
#include <functional>

#include "console/signals.h"
#include "console/statement_check.h"

namespace sudoku {

// What runs just before a call that will wait: the terminal is brought up
// to date, so that it shows the current screen while the run waits.
void setWaitAnnouncement(std::function<void()> announcement);
void announceWait();
// Whether a read (POLLIN) or a write (POLLOUT) on `fd` would wait now.
bool wouldWait(int fd, short events);
// Whether `name` is a FIFO, whose opening waits for the other end.
bool isFifo(const char* name);

// The check that runs before each try of a blocking call; none by default.
// REQUIRES: `check` outlives every blocking call of the run.
void setWaitCheck(const StatementCheck* check);
void runWaitCheck();
// True when a check is set and an event waits for it.
bool waitCheckDue();
// True (once) when a break came while the run is ending, whose check then
// does nothing: the wait is given up instead, so that Ctrl+C also ends a
// wait of the termination (a report to a pipe that nobody reads).
bool breakGivesUpWait();

// Runs `call` (a system call returning -1 with errno on failure) until it
// does not fail with EINTR, running the wait check before each try. The
// check may end the run (it throws); errno is the call's own afterwards. A
// wait that breakGivesUpWait ends fails with EINTR.
template <class Call>
auto blockingCall(Call call) -> decltype(call()) {
  for (;;) {
    runWaitCheck();
    decltype(call()) result;
    int error = 0;
    {
      signals::WaitWindow window;
      if (waitCheckDue()) {
        continue;  // an event came since the check: act on it first
      }
      result = call();
      error = errno;
    }
    if (result >= 0 || error != EINTR || breakGivesUpWait()) {
      errno = error;
      return result;
    }
  }
}

}  // namespace sudoku
