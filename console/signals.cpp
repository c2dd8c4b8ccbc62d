#include "console/signals.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace sudoku::signals {

namespace {

// ---- What the handlers record.

volatile std::sig_atomic_t gTrigger = 0;
volatile std::sig_atomic_t gBreakPending = 0;
volatile std::sig_atomic_t gPauseRequested = 0;
volatile std::sig_atomic_t gEchoSwitches = 0;
volatile std::sig_atomic_t gResumed = 0;
volatile std::sig_atomic_t gResized = 0;

// ---- The wake-up of waits: a timer made at install, armed by a handler
// while a wait window is open.

timer_t gWakeTimer{};
volatile std::sig_atomic_t gHasWakeTimer = 0;
volatile std::sig_atomic_t gInWait = 0;
volatile std::sig_atomic_t gWakeArmed = 0;

void setWakeTimer(long firstNanoseconds, long everyNanoseconds) {
  itimerspec time{};
  time.it_value.tv_nsec = firstNanoseconds;
  time.it_interval.tv_nsec = everyNanoseconds;
  ::timer_settime(gWakeTimer, 0, &time, nullptr);
}

// In a handler: a call that is about to wait, or waits already, is woken
// within a millisecond and then every ten until its window closes.
void wakeWait() {
  if (gInWait != 0 && gHasWakeTimer != 0) {
    gWakeArmed = 1;
    setWakeTimer(1'000'000, 10'000'000);
  }
}

void record(volatile std::sig_atomic_t& event) {
  const int savedErrno = errno;
  event = 1;
  gTrigger = 1;
  wakeWait();
  errno = savedErrno;
}

extern "C" void onBreakKey(int) {
  record(gBreakPending);
}

void discardTypedKeysInHandler();

// The pause goes on after the next key: the keys typed before it go.
extern "C" void onPauseKey(int) {
  record(gPauseRequested);
  discardTypedKeysInHandler();
}

extern "C" void onEchoKey(int) {
  const int savedErrno = errno;
  gEchoSwitches = gEchoSwitches + 1;
  gTrigger = 1;
  errno = savedErrno;
}

extern "C" void onContinue(int) {
  record(gResumed);
}

extern "C" void onResize(int) {
  record(gResized);
}

// ---- The terminal restore: prepared bytes, double-buffered so that a
// handler never sees a half-copied sequence. The run fills the buffer that
// gRestoreIndex does not name and then names it; a handler runs on the
// run's own thread, so only the compiler could reorder the two, and the
// signal fences between them forbid it.

volatile std::sig_atomic_t gRestoreFd = -1;
volatile std::sig_atomic_t gRestoreOwnsModes = 0;
termios gRestoreModes{};
char gRestoreBytes[2][kMaxRestoreBytes];
volatile std::sig_atomic_t gRestoreLength[2] = {0, 0};
volatile std::sig_atomic_t gRestoreIndex = 0;

void writeInHandler(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

// A run that set the terminal's modes restores it only while its process
// group is the terminal's foreground group: once the shell has the terminal
// back (a stopped job ended by `kill %1`, which sends SIGTERM and SIGCONT),
// the terminal is the shell's and stays as it is. A run that draws from the
// background changed no mode and writes its bytes wherever it is. SIGTTOU
// is held back meanwhile, so that a restore never stops the process.
void restoreTerminalInHandler() {
  const int fd = gRestoreFd;
  if (fd < 0) {
    return;
  }
  const HeldTerminalStop held;
  const pid_t group = ::tcgetpgrp(fd);
  const bool foreground = group == -1 || group == ::getpgrp();
  if (foreground || gRestoreOwnsModes == 0) {
    const int index = gRestoreIndex;
    writeInHandler(fd, gRestoreBytes[index], static_cast<std::size_t>(gRestoreLength[index]));
  }
  if (foreground && gRestoreOwnsModes != 0) {
    ::tcsetattr(fd, TCSANOW, &gRestoreModes);
  }
}

// The keys typed ahead, which the terminal itself keeps while the run has
// it (Terminal::enter), go on Ctrl+Z as they go for any program. Only a run
// that set the terminal's modes, in the foreground, discards them: a
// background job's terminal and its keys are the shell's.
void discardTypedKeysInHandler() {
  const int fd = gRestoreFd;
  if (fd < 0 || gRestoreOwnsModes == 0) {
    return;
  }
  const int savedErrno = errno;
  {
    const HeldTerminalStop held;
    if (::tcgetpgrp(fd) == ::getpgrp()) {
      ::tcflush(fd, TCIFLUSH);
    }
  }
  errno = savedErrno;
}

// ---- The new file that an end removes, named beforehand.

char gRemovalPath[kMaxRemovalPath + 1];
volatile std::sig_atomic_t gRemovalFolder = -1;
volatile std::sig_atomic_t gRemovalArmed = 0;

void removeFileInHandler() {
  if (gRemovalArmed != 0) {
    ::unlinkat(gRemovalFolder, gRemovalPath, 0);
  }
}

// ---- The dispositions in force before install, by signal number.

struct sigaction gSaved[NSIG] {};
bool gHandled[NSIG]{};  // install changed the disposition
bool gInstalled = false;

// In a handler: `signal` again, let through at once although the handler
// holds it back, so that the action now in place runs before this returns.
void unblockAndRaise(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
}

// In a handler: `signal` again with its default action, which ends or stops
// the process; `mine` receives the handler that was in place.
void raiseWithDefaultAction(int signal, struct sigaction* mine) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, mine);
  unblockAndRaise(signal);
}

// A fault of the processor's own (not a signal sent by kill or raise),
// which comes again when the handler returns to the faulting instruction.
bool isRepeatingFault(int signal, const siginfo_t* info) {
  const bool faultSignal =
      signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
  return faultSignal && info != nullptr && info->si_code > 0;
}

// Every signal of kEndingSignals: the terminal is left usable and the
// unfinished new file removed, then the signal takes the action it had
// before the run (its default action, or a sanitizer's report that ends the
// process in its turn). A fault of the processor gets that action when the
// faulting instruction runs again; any other signal is raised once more.
void endByLastAction(int signal, const siginfo_t* info) {
  restoreTerminalInHandler();
  removeFileInHandler();
  sigaction(signal, &gSaved[signal], nullptr);
  if (isRepeatingFault(signal, info)) {
    return;
  }
  unblockAndRaise(signal);
  // The earlier action returned: end by the default one.
  raiseWithDefaultAction(signal, nullptr);
  ::_exit(128 + signal);
}

extern "C" void onEnd(int signal, siginfo_t* info, void*) {
  endByLastAction(signal, info);
}

// SIGALRM: the wait's own timer wakes a wait and nothing more; one sent
// from outside ends the process like any signal of kEndingSignals, unless
// SIGALRM was ignored when the run started.
extern "C" void onAlarm(int signal, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_TIMER) {
    return;
  }
  if (gSaved[signal].sa_handler == SIG_IGN) {
    return;
  }
  endByLastAction(signal, info);
}

// Ctrl+C and Ctrl+\ once the run has ended: taken and dropped.
extern "C" void onLateKey(int) {}

// Second profile, Ctrl+Z: the shell's job control. The terminal is restored
// before the process stops; SIGCONT records the resumption, and the run
// then sets the terminal up and draws it again.
extern "C" void onStop(int) {
  const int savedErrno = errno;
  discardTypedKeysInHandler();
  restoreTerminalInHandler();
  struct sigaction mine {};
  raiseWithDefaultAction(SIGTSTP, &mine);  // stops here until SIGCONT
  sigaction(SIGTSTP, &mine, nullptr);
  errno = savedErrno;
}

// ---- The dispositions.

struct Disposition {
  int signal;
  void (*handler)(int);
  bool keepIgnored;  // left alone when ignored at start
};

// Sets `action` and saves the disposition it replaces, in one call; a
// signal that was ignored is ignored again at once when `keepIgnored`.
// install holds every signal back meanwhile, so none comes while such a
// signal has the run's action, and setting SIG_IGN again drops any that
// came meanwhile, as the kernel drops an ignored signal.
void apply(int signal, struct sigaction& action, bool keepIgnored) {
  sigaction(signal, &action, &gSaved[signal]);
  if (keepIgnored && gSaved[signal].sa_handler == SIG_IGN) {
    sigaction(signal, &gSaved[signal], nullptr);
    return;
  }
  gHandled[signal] = true;
}

void apply(const Disposition& disposition) {
  struct sigaction action {};
  action.sa_handler = disposition.handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a call that waits sees the signal (EINTR) and the run
  // acts on the event; every call of the run goes on after EINTR itself.
  action.sa_flags = 0;
  apply(disposition.signal, action, disposition.keepIgnored);
}

// The handlers that end the process run with every other signal held back,
// on a stack of their own when the process has none yet, so that a stack
// that ran out still gets its terminal restored.
alignas(16) char gHandlerStack[64 * 1024];

void useHandlerStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t mine{};
    mine.ss_sp = gHandlerStack;
    mine.ss_size = sizeof gHandlerStack;
    sigaltstack(&mine, nullptr);
  }
}

void applyEnding(int signal, void (*handler)(int, siginfo_t*, void*), bool keepIgnored) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  apply(signal, action, keepIgnored);
}

void makeWakeTimer() {
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGALRM;
  gHasWakeTimer = ::timer_create(CLOCK_MONOTONIC, &event, &gWakeTimer) == 0 ? 1 : 0;
}

}  // namespace

void install(Profile profile, bool printerEcho) {
  if (gInstalled) {
    return;
  }
  gTrigger = 0;
  gBreakPending = 0;
  gPauseRequested = 0;
  gEchoSwitches = 0;
  gResumed = 0;
  gResized = 0;
  makeWakeTimer();
  const bool first = profile == Profile::first;
  useHandlerStack();
  const HeldSignals held;
  // clang-format off
  const Disposition keys[] = {
      {SIGINT,   onBreakKey,                                  true},
      {SIGTSTP,  first ? onPauseKey : onStop,                 true},
      {SIGQUIT,  first && printerEcho ? onEchoKey : SIG_IGN,  true},
      {SIGCONT,  onContinue,                                  false},
      {SIGWINCH, onResize,                                    true},
      {SIGXFSZ,  SIG_IGN,                                     false},
  };
  // clang-format on
  for (const Disposition& disposition : keys) {
    apply(disposition);
  }
  for (const int signal : kEndingSignals) {
    applyEnding(signal, onEnd, true);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    applyEnding(signal, onEnd, true);
  }
  applyEnding(SIGALRM, onAlarm, false);
  gInstalled = true;
}

void restore() {
  if (!gInstalled) {
    return;
  }
  struct sigaction late {};
  late.sa_handler = onLateKey;
  sigemptyset(&late.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (!gHandled[signal]) {
      continue;
    }
    gHandled[signal] = false;
    if (signal == SIGXFSZ) {
      continue;
    }
    const bool key = signal == SIGINT || signal == SIGQUIT;
    sigaction(signal, key ? &late : &gSaved[signal], nullptr);
  }
  if (gHasWakeTimer != 0) {
    gHasWakeTimer = 0;
    ::timer_delete(gWakeTimer);
  }
  gInstalled = false;
}

const volatile std::sig_atomic_t& trigger() {
  return gTrigger;
}

void clearTrigger() {
  gTrigger = 0;
}

bool breakPending() {
  return gBreakPending != 0;
}

namespace {
bool take(volatile std::sig_atomic_t& event) {
  if (event == 0) {
    return false;
  }
  event = 0;
  return true;
}
}  // namespace

bool takeBreak() {
  return take(gBreakPending);
}

bool takePause() {
  return take(gPauseRequested);
}

bool takeEchoSwitch() {
  if (gEchoSwitches == 0) {
    return false;
  }
  gEchoSwitches = gEchoSwitches - 1;
  return true;
}

bool takeResumed() {
  return take(gResumed);
}

bool takeResized() {
  return take(gResized);
}

WaitWindow::WaitWindow() {
  gInWait = 1;
}

WaitWindow::~WaitWindow() {
  gInWait = 0;
  if (gWakeArmed != 0) {
    gWakeArmed = 0;
    setWakeTimer(0, 0);
  }
}

namespace {
void copyRestoreBytes(int index, std::string_view bytes) {
  const std::size_t n = std::min(bytes.size(), kMaxRestoreBytes);
  if (n > 0) {  // an empty view may have no data at all
    std::memcpy(gRestoreBytes[index], bytes.data(), n);
  }
  gRestoreLength[index] = static_cast<std::sig_atomic_t>(n);
}
}  // namespace

void armTerminalRestore(int fd, const termios* modes, std::string_view bytes) {
  gRestoreFd = -1;
  // The modes are copied only after the handlers stop reading them, and the
  // handlers read them again only once the copy is whole.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gRestoreOwnsModes = modes != nullptr ? 1 : 0;
  if (modes != nullptr) {
    gRestoreModes = *modes;
  }
  setTerminalRestoreBytes(bytes);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gRestoreFd = fd;
}

void setTerminalRestoreBytes(std::string_view bytes) {
  const int next = 1 - gRestoreIndex;
  copyRestoreBytes(next, bytes);
  // Every byte of the copy is stored before the index names its buffer, so
  // a handler that comes in between writes the previous sequence whole.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gRestoreIndex = next;
}

void disarmTerminalRestore() {
  gRestoreFd = -1;
}

bool armFileRemoval(int folder, const char* name) {
  const std::size_t length = std::strlen(name);
  if (length > kMaxRemovalPath) {
    return false;
  }
  gRemovalArmed = 0;
  // As with the restore bytes: the path is copied only after the handlers
  // stop reading it, and they read it again only once the copy is whole.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gRemovalFolder = folder;
  std::memcpy(gRemovalPath, name, length + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gRemovalArmed = 1;
  return true;
}

void disarmFileRemoval() {
  gRemovalArmed = 0;
}

HeldSignals::HeldSignals() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous_);
}

HeldSignals::~HeldSignals() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

HeldTerminalStop::HeldTerminalStop() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGTTOU);
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

HeldTerminalStop::~HeldTerminalStop() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace sudoku::signals
