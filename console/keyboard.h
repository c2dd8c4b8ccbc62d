// The keyboard watcher and the keys of the terminal: Ctrl+C stands for
// Ctrl+Break, and in the first profile Ctrl+Z for Ctrl+NumLock (pause) and
// Ctrl+\ for Ctrl+PrtSc (printer echo). The signal handlers only record
// events; the statements' side acts on them at its fixed points.
#pragma once

#include <signal.h>

#include <csignal>
#include <functional>

#include "console/profile.h"
#include "console/report_sink.h"

namespace sudoku {

class Keyboard final : public KeyPrompt {
 public:
  // `input` is the descriptor keys are read from (the terminal), or -1.
  Keyboard(Profile profile, int input);
  ~Keyboard() override;
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // The start-up step: installs the watcher, saving the handlers in force.
  void install();
  // The end-of-run step: removes the watcher and puts the saved handlers back.
  void remove();

  // Non-zero while any event waits; the per-statement step's trigger.
  static const volatile std::sig_atomic_t& eventTrigger();

  // The first profile's per-statement step: the printer-echo switch, then a
  // pause, then the break (which calls raiseBreak and does not return).
  void perStatementStep();

  // The second profile's break, acted on at the start of writeText and once
  // at start: when a break is pending it is cleared, the typed-ahead keys are
  // discarded and raiseBreak ends the run.
  void actOnPendingBreak();

  // Called when the printer echo is switched (Ctrl+\ in the first profile).
  void onPrinterEchoSwitch(std::function<void()> handler) { echoSwitch_ = std::move(handler); }

  // Called before the pause waits for its key: the screen is shown first.
  void onBeforeWait(std::function<void()> handler) { beforeWait_ = std::move(handler); }

  // KeyPrompt
  void discardTypeAhead() override;
  void waitForKey() override;

 private:
  void readOneKey(bool breakEndsWait);

  Profile profile_;
  int input_;
  bool installed_ = false;
  bool offersPrinterEcho_ = false;
  struct sigaction savedInterrupt_ {};
  struct sigaction savedStop_ {};
  struct sigaction savedQuit_ {};
  std::function<void()> echoSwitch_;
  std::function<void()> beforeWait_;
};

}  // namespace sudoku
