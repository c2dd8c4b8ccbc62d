#include "console/keyboard.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "console/failures.h"
#include "console/signals.h"
#include "console/terminal.h"

namespace sudoku {

Keyboard::Keyboard(Profile profile, int input) : profile_(profile), input_(input) {}

Keyboard::~Keyboard() {
  remove();
}

const volatile std::sig_atomic_t& Keyboard::eventTrigger() {
  return signals::trigger();
}

void Keyboard::install(Printer& printer) {
  if (installed_) {
    return;
  }
  signals::install(profile_, profile_ == Profile::first && printer.available());
  installed_ = true;
}

void Keyboard::remove() {
  if (!installed_) {
    return;
  }
  signals::restore();
  installed_ = false;
}

bool Keyboard::takeTerminalEvents() {
  const bool resumed = signals::takeResumed();
  if (resumed && resume_) {
    resume_();
  }
  const bool resized = signals::takeResized();
  if (resized && resize_) {
    resize_();
  }
  return resumed || resized;
}

void Keyboard::perStatementStep() {
  signals::clearTrigger();
  takeTerminalEvents();
  if (!breaksBeforeStatements(profile_)) {
    return;
  }
  while (signals::takeEchoSwitch()) {
    if (echoSwitch_) {
      echoSwitch_();
    }
  }
  if (signals::takePause()) {
    if (beforeWait_) {
      beforeWait_();
    }
    readOneKey(true);  // a break during the pause ends the pause, not the run
    signals::takeBreak();
  }
  if (signals::takeBreak()) {
    discardTypeAhead();
    raiseBreak();
  }
}

void Keyboard::actOnPendingBreak() {
  if (!signals::takeBreak()) {
    return;
  }
  discardTypeAhead();
  raiseBreak();
}

// The keys typed ahead are the shell's while the run is in the background.
void Keyboard::discardTypeAhead() {
  if (input_ >= 0 && ::isatty(input_) && !inBackgroundOf(input_)) {
    ::tcflush(input_, TCIFLUSH);
  }
}

void Keyboard::waitForKey() {
  readOneKey(false);
  signals::takeBreak();  // a break during the key prompt is taken and ignored
  signals::clearTrigger();
}

// Reads one key without echo and discards it. At end of input there is no
// key to wait for. A Ctrl+C ends the wait only when `breakEndsWait`. When
// the process is stopped and continued meanwhile, or the window changes its
// size, the terminal is set up and drawn again before the wait goes on.
void Keyboard::readOneKey(bool breakEndsWait) {
  if (input_ < 0 || inBackgroundOf(input_)) {
    return;  // no key to wait for, or none that a background job may read
  }
  termios modes{};
  const bool terminal = ::tcgetattr(input_, &modes) == 0;
  termios raw = modes;
  raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (terminal) {
    ::tcsetattr(input_, TCSANOW, &raw);
  }
  // The key signals are held back between the look at the events and the
  // wait, and let through only while ppoll waits, so that a signal that
  // comes just before the wait is not missed.
  sigset_t keys, saved, unblocked;
  sigemptyset(&keys);
  sigaddset(&keys, SIGINT);
  sigaddset(&keys, SIGCONT);
  sigaddset(&keys, SIGWINCH);
  sigprocmask(SIG_BLOCK, &keys, &saved);
  unblocked = saved;
  sigdelset(&unblocked, SIGINT);
  sigdelset(&unblocked, SIGCONT);
  sigdelset(&unblocked, SIGWINCH);
  for (;;) {
    if (breakEndsWait && signals::breakPending()) {
      break;  // Ctrl+C during a pause ends the pause
    }
    if (takeTerminalEvents() && terminal) {
      if (inBackgroundOf(input_)) {
        break;  // continued in the background (`bg`): no key to read there
      }
      ::tcsetattr(input_, TCSANOW, &raw);
    }
    pollfd wait{input_, POLLIN, 0};
    const int ready = ::ppoll(&wait, 1, nullptr, &unblocked);
    if (ready > 0) {
      char key;
      if (::read(input_, &key, 1) >= 0 || errno != EINTR) {
        break;  // a key, or the end of input
      }
    } else if (ready < 0 && errno != EINTR) {
      break;
    }
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  if (terminal) {
    ::tcsetattr(input_, TCSANOW, &modes);
  }
}

}  // namespace sudoku
