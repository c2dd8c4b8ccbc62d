#include "console/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "console/failures.h"

namespace sudoku {

namespace {

// Set by the signal handlers, cleared by the statements' side. Each handler
// sets its own flag and then the trigger, so clearing the trigger before the
// flags are read never loses an event.
volatile std::sig_atomic_t gTrigger = 0;
volatile std::sig_atomic_t gBreakPending = 0;
volatile std::sig_atomic_t gPauseRequested = 0;
volatile std::sig_atomic_t gEchoSwitches = 0;

extern "C" void onInterrupt(int) {
  gBreakPending = 1;
  gTrigger = 1;
}

extern "C" void onStopKey(int) {
  gPauseRequested = 1;
  gTrigger = 1;
}

extern "C" void onQuitKey(int) {
  gEchoSwitches = gEchoSwitches + 1;
  gTrigger = 1;
}

void setHandler(int signal, void (*handler)(int), struct sigaction* saved) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait for a key sees the signal
  sigaction(signal, &action, saved);
}

bool printerAvailable() {
  const int fd = ::open("/dev/lp0", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace

Keyboard::Keyboard(Profile profile, int input) : profile_(profile), input_(input) {}

Keyboard::~Keyboard() {
  remove();
}

const volatile std::sig_atomic_t& Keyboard::eventTrigger() {
  return gTrigger;
}

void Keyboard::install() {
  if (installed_) {
    return;
  }
  gTrigger = 0;
  gBreakPending = 0;
  gPauseRequested = 0;
  gEchoSwitches = 0;
  setHandler(SIGINT, onInterrupt, &savedInterrupt_);
  if (profile_ == Profile::first) {
    setHandler(SIGTSTP, onStopKey, &savedStop_);
    offersPrinterEcho_ = printerAvailable();
    setHandler(SIGQUIT, offersPrinterEcho_ ? onQuitKey : SIG_IGN, &savedQuit_);
  } else {
    setHandler(SIGQUIT, SIG_IGN, &savedQuit_);
  }
  installed_ = true;
}

void Keyboard::remove() {
  if (!installed_) {
    return;
  }
  sigaction(SIGINT, &savedInterrupt_, nullptr);
  if (profile_ == Profile::first) {
    sigaction(SIGTSTP, &savedStop_, nullptr);
  }
  sigaction(SIGQUIT, &savedQuit_, nullptr);
  installed_ = false;
}

void Keyboard::perStatementStep() {
  gTrigger = 0;
  while (gEchoSwitches > 0) {
    gEchoSwitches = gEchoSwitches - 1;
    if (echoSwitch_) {
      echoSwitch_();
    }
  }
  if (gPauseRequested != 0) {
    gPauseRequested = 0;
    if (beforeWait_) {
      beforeWait_();
    }
    readOneKey(true);  // a break during the pause ends the pause, not the run
    gBreakPending = 0;
  }
  if (gBreakPending != 0) {
    gBreakPending = 0;
    discardTypeAhead();
    raiseBreak();
  }
}

void Keyboard::actOnPendingBreak() {
  if (gBreakPending == 0) {
    return;
  }
  gBreakPending = 0;
  gTrigger = 0;
  discardTypeAhead();
  raiseBreak();
}

void Keyboard::discardTypeAhead() {
  if (input_ >= 0 && ::isatty(input_)) {
    ::tcflush(input_, TCIFLUSH);
  }
}

void Keyboard::waitForKey() {
  readOneKey(false);
  gBreakPending = 0;  // a break during the key prompt is taken and ignored
  gTrigger = 0;
}

// Reads one key without echo and discards it. At end of input there is no
// key to wait for. A Ctrl+C ends the wait only when `breakEndsWait`.
void Keyboard::readOneKey(bool breakEndsWait) {
  if (input_ < 0) {
    return;
  }
  termios modes{};
  const bool terminal = ::tcgetattr(input_, &modes) == 0;
  if (terminal) {
    termios raw = modes;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(input_, TCSANOW, &raw);
  }
  // Ctrl+C is held back between the look at the break flag and the wait, and
  // let through only while ppoll waits, so a break that comes just before
  // the wait is not missed.
  sigset_t interrupt, saved, unblocked;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_BLOCK, &interrupt, &saved);
  unblocked = saved;
  sigdelset(&unblocked, SIGINT);
  for (;;) {
    if (breakEndsWait && gBreakPending != 0) {
      break;  // Ctrl+C during a pause ends the pause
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
