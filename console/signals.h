// Every signal disposition of the run, for both profiles, in one place.
//
//   signal    sudoku                            sudoku2
//   SIGINT    the break key, recorded           the break key, recorded
//   SIGTSTP   the pause key, recorded           job control: the terminal is
//                                               restored, the process stops
//   SIGQUIT   the printer-echo key, recorded    ignored
//             (ignored without a printer)
//   SIGCONT   recorded: the terminal is set up and drawn again
//   SIGWINCH  recorded: the screen is drawn again for the new window size
//   SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM,
//   SIGPROF, SIGIO, SIGSYS, SIGTRAP, SIGABRT, SIGSEGV, SIGBUS, SIGFPE,
//   SIGILL, SIGSTKFLT, SIGPWR and the real-time signals: every signal whose
//             default action ends the process (kEndingSignals). The
//             terminal is restored and an unfinished new file removed, then
//             the signal's own action ends the process, with its status
//             and core dump.
//   SIGXFSZ   ignored: a write past the file-size limit fails as a full
//             disk; it stays ignored after restore, through the run's last
//             line to standard error
//   SIGALRM   the wake-up of a wait that a recorded key must end; one sent
//             from outside (kill, alarm) ends the process as above
//
// A signal that is ignored when the run starts stays ignored, as nohup and
// the background jobs of a non-interactive shell expect.
//
// The handlers record events in flags and return. The one exception is the
// signals that end or stop the process: they restore the terminal from bytes
// and modes prepared beforehand and remove a file named beforehand (write,
// tcsetattr and unlink, all safe in a handler), then take their default
// action. Ctrl+Z, as the pause key or as job control, also discards the keys
// typed ahead (tcflush), which the run's terminal modes keep otherwise.
//
// Once the run has ended (restore), a late Ctrl+C or Ctrl+\ does nothing:
// the status stays that of the end already reached.
#pragma once

#include <signal.h>
#include <termios.h>

#include <csignal>
#include <string_view>

#include "console/profile.h"

namespace sudoku::signals {

// Installs every disposition of `profile`, saving those in force; the
// printer-echo key is watched only when `printerEcho` is offered. Returns
// nothing to undo when called twice.
void install(Profile profile, bool printerEcho);
// Puts every saved disposition back, except that the break and printer-echo
// keys are from now on taken and dropped, so that they end nothing, and
// that SIGXFSZ stays ignored: what the run still writes (a line on standard
// error) past a file-size limit fails as a write, not by the signal.
void restore();

// The signals other than the keys whose default action ends the process,
// each handled as the table above says. The real-time signals are added at
// install (their numbers are known only at run time).
inline constexpr int kEndingSignals[] = {
    SIGTERM,   SIGHUP,  SIGPIPE, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF,
#if defined(SIGIO)
    SIGIO,
#elif defined(SIGPOLL)
    SIGPOLL,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGEMT)
    SIGEMT,
#endif
#if defined(SIGLOST)
    SIGLOST,
#endif
    SIGSYS,    SIGTRAP, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
};

// ---- Events recorded by the handlers, read and cleared by the run.

// Non-zero while any event waits; the per-statement step's trigger. Each
// handler sets its own flag before the trigger, so clearing the trigger
// before the flags are read never loses an event.
const volatile std::sig_atomic_t& trigger();
void clearTrigger();
bool breakPending();
bool takeBreak();
bool takePause();
bool takeEchoSwitch();
// The process was stopped and has been continued.
bool takeResumed();
// The terminal's window changed its size.
bool takeResized();

// ---- Waits that a recorded event must end.

// Marks a system call that may wait without end. A key signal that comes
// while the window is open interrupts the call (EINTR) even when it comes
// just before the call starts to wait: the handler then arms a short
// repeating alarm that lasts until the window closes.
class WaitWindow {
 public:
  WaitWindow();
  ~WaitWindow();
  WaitWindow(const WaitWindow&) = delete;
  WaitWindow& operator=(const WaitWindow&) = delete;
};

// ---- The terminal that an end or a stop of the process leaves usable.

// From now on a signal that ends or stops the process writes `bytes` to `fd`
// and puts back `modes`, while the process is in the terminal's foreground
// group. With no `modes` (a run that draws from the background) it writes
// the bytes wherever it is and sets no mode. No restore stops the process
// for the terminal. At most kMaxRestoreBytes bytes are kept. Arming again
// replaces what was armed.
void armTerminalRestore(int fd, const termios* modes, std::string_view bytes);
// Replaces the bytes (the cursor moves with every update).
void setTerminalRestoreBytes(std::string_view bytes);
void disarmTerminalRestore();

constexpr std::size_t kMaxRestoreBytes = 96;

// ---- A new file that an end of the process must not leave behind.

// From now on a signal that ends the process removes the file `name` in
// the folder open as `folder` (unlinkat). Returns false, arming nothing,
// when the name is longer than kMaxRemovalPath.
bool armFileRemoval(int folder, const char* name);
void disarmFileRemoval();

constexpr std::size_t kMaxRemovalPath = 4096;

// Holds back every signal while it lives, so that a file and the name the
// handlers remove change together.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace sudoku::signals
