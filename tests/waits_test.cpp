// The blocking call and its wait window on their own: a key signal that
// comes between the check and the call, or before the call starts to wait,
// still ends the wait at once through the repeating wake timer; EINTR is
// tried again after the check; a break while the run ends gives the wait up.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "console/blocking_call.h"
#include "console/failures.h"
#include "console/report_sink.h"
#include "console/signals.h"
#include "console/statement_check.h"

namespace sudoku::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The watchdog's delay: a wait that no signal ends is ended by a byte then,
// so that a broken wake-up fails the test instead of hanging it.
constexpr milliseconds kWatchdog{3000};

struct CountedShow : ReportSink {
  void writeReport(std::string_view) override {}
  void showNow() override { ++shown; }
  int shown = 0;
};

// The first profile's key signals installed for one test, with a pipe that
// nobody writes to (a read there waits) and a watchdog that writes to it.
class WaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(pipe_), 0);
    signals::install(Profile::first, false);
    // The run's step: the break ends the run, as the first profile's does.
    check_.install(signals::trigger(), [this] {
      ++steps_;
      signals::clearTrigger();
      if (signals::takeBreak()) {
        raiseBreak();
      }
    });
    watchdog_ = std::thread([this] {
      const auto until = steady_clock::now() + kWatchdog;
      while (!done_ && steady_clock::now() < until) {
        std::this_thread::sleep_for(milliseconds(5));
      }
      const char byte = 'w';
      (void)!::write(pipe_[1], &byte, 1);
    });
  }
  void TearDown() override {
    done_ = true;
    watchdog_.join();
    signals::restore();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }

  // A read of the pipe made as a blocking call; `beforeRead` runs inside
  // the wait window just before each try. True when the break ended it
  // before the watchdog's byte came.
  template <class Before>
  bool breakEndsRead(Before beforeRead) {
    const auto start = steady_clock::now();
    try {
      char byte;
      blockingCall(waits_, [&] {
        beforeRead();
        return ::read(pipe_[0], &byte, 1);
      });
    } catch (const RunEnd& end) {
      return end.kind == EndKind::broken && steady_clock::now() - start < kWatchdog;
    }
    return false;
  }

  int pipe_[2] = {-1, -1};
  StatementCheck check_;
  CountedShow shown_;
  Waits waits_{check_, shown_};
  int steps_ = 0;
  std::atomic<bool> done_{false};
  std::thread watchdog_;
};

TEST_F(WaitTest, ABreakJustBeforeTheCallWaitsEndsTheWait) {
  // The signal comes inside the window, after the check: only the wake
  // timer interrupts the read that follows.
  bool raised = false;
  EXPECT_TRUE(breakEndsRead([&] {
    if (!std::exchange(raised, true)) {
      ::raise(SIGINT);
    }
  }));
  EXPECT_EQ(steps_, 1);
}

TEST_F(WaitTest, TheWakeTimerRepeatsUntilTheWindowCloses) {
  // The first wake-up is spent before the read starts to wait (on a busy
  // wait that no signal interrupts); a later one still ends the read.
  bool raised = false;
  EXPECT_TRUE(breakEndsRead([&] {
    if (!std::exchange(raised, true)) {
      ::raise(SIGINT);
      const auto until = steady_clock::now() + milliseconds(30);
      while (steady_clock::now() < until) {
      }
    }
  }));
}

TEST_F(WaitTest, ABreakFromAnotherThreadEndsAWaitThatHasBegun) {
  const pthread_t reader = ::pthread_self();
  std::thread key([reader] {
    std::this_thread::sleep_for(milliseconds(50));
    ::pthread_kill(reader, SIGINT);
  });
  EXPECT_TRUE(breakEndsRead([] {}));
  key.join();
}

TEST_F(WaitTest, AnEventBetweenTheCheckAndTheWindowIsActedOnBeforeTheCall) {
  // The step itself records a new event after its own look (as a signal
  // that comes just after the check does); the call must not start before
  // the step has run again for it.
  int calls = 0;
  StatementCheck check;
  check.install(signals::trigger(), [&] {
    ++steps_;
    signals::clearTrigger();
    if (steps_ == 1) {
      ::raise(SIGWINCH);  // an event that needs the step, not the break
    }
  });
  ::raise(SIGWINCH);
  const Waits waits{check, shown_};
  const int result = blockingCall(waits, [&] {
    ++calls;
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(steps_, 2);
  EXPECT_EQ(calls, 1);
}

TEST_F(WaitTest, AnInterruptedCallIsTriedAgainAndOtherErrorsReturn) {
  // Each EINTR comes with an event, as a signal's does.
  volatile std::sig_atomic_t event = 1;
  int checks = 0;
  StatementCheck check;
  check.install(event, [&] {
    ++checks;
    event = 0;
  });
  const Waits waits{check, shown_};
  int tries = 0;
  const int result = blockingCall(waits, [&] {
    if (++tries < 3) {
      event = 1;
      errno = EINTR;
      return -1;
    }
    return 7;
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(tries, 3);
  EXPECT_EQ(checks, 3);

  tries = 0;
  errno = 0;
  EXPECT_EQ(blockingCall(waits,
                         [&] {
                           ++tries;
                           errno = EBADF;
                           return -1;
                         }),
            -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(tries, 1);
}

TEST_F(WaitTest, ABreakWhileTheRunEndsGivesTheWaitUp) {
  // After the check is suspended a break cannot end the run; the wait of
  // the termination ends instead, with EINTR.
  check_.suspend();
  bool raised = false;
  char byte;
  const auto start = steady_clock::now();
  errno = 0;
  const ssize_t got = blockingCall(waits_, [&] {
    if (!std::exchange(raised, true)) {
      ::raise(SIGINT);
    }
    return ::read(pipe_[0], &byte, 1);
  });
  EXPECT_EQ(got, -1);
  EXPECT_EQ(errno, EINTR);
  EXPECT_LT(steady_clock::now() - start, kWatchdog);
}

TEST(Waits, NoneRunNoCheckAndShowNothing) {
  // The default waits: a call simply runs, an interrupted one again.
  int tries = 0;
  EXPECT_EQ(blockingCall(kNoWaits,
                         [&] {
                           if (++tries == 1) {
                             errno = EINTR;
                             return -1;
                           }
                           return 1;
                         }),
            1);
  EXPECT_EQ(tries, 2);
  kNoWaits.announce();
  CountedShow shown;
  StatementCheck check;
  Waits(check, shown).announce();
  EXPECT_EQ(shown.shown, 1);
}

}  // namespace
}  // namespace sudoku::test
