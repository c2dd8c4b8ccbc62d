// The terminal, its view and the keyboard's reading on their own, each
// handed a pseudo-terminal or pipes instead of the process's own
// descriptors: where the terminal is found, the modes it changes and puts
// back, what the view draws, and how a key wait meets the key signals.
#include "console/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/signals.h"
#include "console/terminal_view.h"
#include "tests/emulated_terminal.h"
#include "tests/test_pipes.h"

namespace sudoku::test {
namespace {

using std::chrono::milliseconds;

// An 80x25 pseudo-terminal; the test holds the master side.
struct Pty {
  Pty() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    char name[256];
    if (::openpty(&master, &slave, name, nullptr, &size) == 0) {
      path = name;
    }
  }
  ~Pty() {
    ::close(master);
    ::close(slave);
  }
  // What the terminal got so far.
  std::string drain() const { return readAvailable(master); }
  tcflag_t localModes() const {
    termios modes{};
    ::tcgetattr(slave, &modes);
    return modes.c_lflag;
  }
  int master = -1;
  int slave = -1;
  std::string path;
};

TEST(Terminal, IsFoundAmongTheDescriptorsHandedIn) {
  Pty pty;
  Pipe pipe;
  ASSERT_FALSE(pty.path.empty());
  {
    const Terminal both(pty.slave, pty.slave, nullptr);
    EXPECT_EQ(both.outputFd(), pty.slave);
    EXPECT_EQ(both.inputFd(), pty.slave);
    EXPECT_EQ(both.rows(), 25);
    EXPECT_EQ(both.columns(), 80);
  }
  {
    // Output redirected: the controlling terminal handed in is opened.
    const Terminal opened(pty.slave, pipe.ends[1], pty.path.c_str());
    EXPECT_FALSE(opened.headless());
    EXPECT_NE(opened.outputFd(), pipe.ends[1]);
    EXPECT_EQ(opened.inputFd(), pty.slave);
  }
  {
    // Input redirected: keys come from the controlling terminal.
    const Terminal keys(pipe.ends[0], pty.slave, pty.path.c_str());
    EXPECT_EQ(keys.outputFd(), pty.slave);
    EXPECT_GE(keys.inputFd(), 0);
    EXPECT_NE(keys.inputFd(), pipe.ends[0]);
  }
  {
    const Terminal none(pipe.ends[0], pipe.ends[1], nullptr);
    EXPECT_TRUE(none.headless());
    EXPECT_EQ(none.inputFd(), -1);
  }
}

TEST(Terminal, EnterTurnsEchoOffAndLeavePutsTheModesBack) {
  Pty pty;
  const tcflag_t before = pty.localModes();
  ASSERT_NE(before & ECHO, 0u);
  {
    Terminal terminal(pty.slave, pty.slave, nullptr);
    terminal.enter("abort");
    EXPECT_EQ(pty.localModes() & ECHO, 0u);
    terminal.leave("end");
    EXPECT_EQ(pty.localModes(), before);
    EXPECT_EQ(pty.drain(), "end");
  }
  {
    // A terminal that is never left leaves as an abrupt end does.
    Terminal terminal(pty.slave, pty.slave, nullptr);
    terminal.enter("abort");
    terminal.setAbortBytes("later");
  }
  EXPECT_EQ(pty.localModes(), before);
  EXPECT_EQ(pty.drain(), "later");
}

TEST(TerminalView, DrawsTheScreenAndLeavesTheCursorBelowIt) {
  Pty pty;
  Screen screen(Profile::first);
  TerminalView view(pty.slave, pty.slave, nullptr);
  view.start(screen);
  EXPECT_EQ(pty.drain(), "");  // nothing written before the first update
  screen.writeText("SUDOKU", TextKind::item);
  view.show(screen);
  EmulatedTerminal shown(25, 80);
  shown.feed(pty.drain());
  EXPECT_EQ(shown.rowText(1), "SUDOKU");
  EXPECT_FALSE(shown.cursorVisible());
  screen.endLine();
  screen.writeText("GEEN", TextKind::item);  // the end shows it first
  view.end(screen);
  shown.feed(pty.drain());
  EXPECT_EQ(shown.rowText(2), "GEEN");
  EXPECT_TRUE(shown.cursorVisible());
  EXPECT_EQ(shown.cursorRow(), 3);
  EXPECT_EQ(shown.cursorColumn(), 1);
}

TEST(TerminalView, ResumeDrawsTheWholeScreenAgain) {
  Pty pty;
  Screen screen(Profile::second);
  TerminalView view(pty.slave, pty.slave, nullptr);
  view.start(screen);
  screen.writeText("GEEN", TextKind::item);
  view.show(screen);
  pty.drain();
  view.show(screen);
  EXPECT_EQ(pty.drain(), "");  // nothing changed: nothing sent
  view.resume(screen);
  EmulatedTerminal shown(25, 80);
  shown.feed(pty.drain());  // a terminal that lost what it showed
  EXPECT_EQ(shown.rowText(1), "GEEN");
  view.end(screen);
}

TEST(TerminalView, ASignalThatEndsTheProcessLeavesTheLastUpdatesTerminal) {
  // In a child of its own: SIGTERM after an update ends the process, which
  // first writes the restore prepared with that update and puts the modes
  // back.
  Pty pty;
  const tcflag_t before = pty.localModes();
  const pid_t child = ::fork();
  if (child == 0) {
    signals::install(Profile::first, false);
    Screen screen(Profile::first);
    TerminalView view(pty.slave, pty.slave, nullptr);
    view.start(screen);
    screen.writeText("SUDOKU", TextKind::item);
    view.show(screen);
    ::raise(SIGTERM);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(pty.localModes(), before);
  EmulatedTerminal shown(25, 80);
  shown.feed(pty.drain());
  EXPECT_EQ(shown.rowText(1), "SUDOKU");
  EXPECT_TRUE(shown.cursorVisible());
  EXPECT_EQ(shown.cursorRow(), 2);
}

// The keyboard's key wait, with the first profile's signals installed.
class KeyWait : public ::testing::Test {
 protected:
  void SetUp() override { signals::install(Profile::first, false); }
  void TearDown() override { signals::restore(); }

  // Sends `signal` to this thread, then `key` to the terminal, after a
  // short delay each, from another thread.
  std::thread later(int signal, const char* key) {
    const pthread_t waiting = ::pthread_self();
    return std::thread([this, waiting, signal, key] {
      std::this_thread::sleep_for(milliseconds(50));
      if (signal != 0) {
        ::pthread_kill(waiting, signal);
        std::this_thread::sleep_for(milliseconds(50));
      }
      if (key != nullptr) {
        (void)!::write(pty_.master, key, std::strlen(key));
      }
    });
  }

  Pty pty_;
};

TEST_F(KeyWait, TakesOneKeyAndPutsTheModesBack) {
  const tcflag_t before = pty_.localModes();
  Keyboard keyboard(Profile::first, pty_.slave);
  std::thread key = later(0, "k");
  keyboard.waitForKey();
  key.join();
  EXPECT_EQ(pty_.localModes(), before);
  (void)!::write(pty_.master, "z\n", 2);
  char got[2] = {};
  EXPECT_EQ(::read(pty_.slave, got, 2), 2);  // the "k" was taken, not left
  EXPECT_EQ(got[0], 'z');
}

TEST_F(KeyWait, ABreakDoesNotEndTheKeyPromptsWait) {
  Keyboard keyboard(Profile::first, pty_.slave);
  std::atomic<bool> keySent{false};
  const pthread_t waiting = ::pthread_self();
  std::thread sender([&] {
    std::this_thread::sleep_for(milliseconds(50));
    ::pthread_kill(waiting, SIGINT);
    std::this_thread::sleep_for(milliseconds(100));
    keySent = true;
    (void)!::write(pty_.master, "k", 1);
  });
  keyboard.waitForKey();
  EXPECT_TRUE(keySent.load());
  sender.join();
  EXPECT_FALSE(signals::breakPending());  // taken and ignored
}

TEST_F(KeyWait, ABreakEndsThePauseButNotTheRun) {
  Keyboard keyboard(Profile::first, pty_.slave);
  int shown = 0;
  keyboard.onBeforeWait([&] { ++shown; });
  ::raise(SIGTSTP);  // the pause key
  std::thread key = later(SIGINT, "k\n");
  EXPECT_NO_THROW(keyboard.perStatementStep());
  key.join();
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(signals::breakPending());
  // The line typed after the break is not the pause's: it is all still there.
  char got[4] = {};
  EXPECT_EQ(::read(pty_.slave, got, 4), 2);
}

TEST_F(KeyWait, AResumptionDuringTheWaitRedrawsAndWaitsOn) {
  Keyboard keyboard(Profile::first, pty_.slave);
  int resumed = 0;
  int resized = 0;
  keyboard.onResume([&] { ++resumed; });
  keyboard.onResize([&] { ++resized; });
  std::thread first = later(SIGCONT, nullptr);
  std::thread second = later(SIGWINCH, "k");
  keyboard.waitForKey();
  first.join();
  second.join();
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(resized, 1);
}

TEST_F(KeyWait, TheEndOfInputIsNoKeyToWaitFor) {
  Pipe pipe;
  ::close(pipe.ends[1]);
  pipe.ends[1] = -1;
  Keyboard keyboard(Profile::first, pipe.ends[0]);
  keyboard.waitForKey();  // returns at once
  Keyboard none(Profile::first, -1);
  none.waitForKey();
  SUCCEED();
}

TEST_F(KeyWait, TypedAheadKeysAreDiscarded) {
  Keyboard keyboard(Profile::first, pty_.slave);
  (void)!::write(pty_.master, "abc\n", 4);
  std::this_thread::sleep_for(milliseconds(20));
  keyboard.discardTypeAhead();
  (void)!::write(pty_.master, "z\n", 2);
  char got[4] = {};
  EXPECT_EQ(::read(pty_.slave, got, 4), 2);
  EXPECT_EQ(got[0], 'z');
}

}  // namespace
}  // namespace sudoku::test
