// The keyboard watcher and the keys of the terminal: Ctrl+C stands for
// Ctrl+Break, and in the first profile Ctrl+Z for Ctrl+NumLock (pause) and
// Ctrl+\ for Ctrl+PrtSc (printer echo). The signal handlers (signals.h) only
// record events; the statements' side acts on them at its fixed points.
#pragma once

#include <csignal>
#include <functional>

#include "console/printer.h"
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
  // The first profile offers the printer echo when `printer` is there.
  void install(Printer& printer);
  // The end-of-run step: removes the watcher and puts the saved handlers back.
  void remove();

  // Non-zero while any event waits; the per-statement step's trigger.
  static const volatile std::sig_atomic_t& eventTrigger();

  // The per-statement step. In both profiles the terminal is set up again
  // after the process was stopped and continued, and drawn anew when its
  // window changed its size. The first profile then
  // takes the printer-echo switch, a pause and the break (which calls
  // raiseBreak and does not return); the second leaves a break pending for
  // actOnPendingBreak.
  void perStatementStep();

  // The second profile's break, acted on at the start of writeText and once
  // at start: when a break is pending it is cleared, the typed-ahead keys are
  // discarded and raiseBreak ends the run.
  void actOnPendingBreak();

  // Called when the printer echo is switched (Ctrl+\ in the first profile).
  void onPrinterEchoSwitch(std::function<void()> handler) { echoSwitch_ = std::move(handler); }
  // Called before the pause waits for its key: the screen is shown first.
  void onBeforeWait(std::function<void()> handler) { beforeWait_ = std::move(handler); }
  // Called when the process goes on after a stop: the terminal is set up
  // and drawn anew.
  void onResume(std::function<void()> handler) { resume_ = std::move(handler); }
  // Called when the terminal's window changed its size: the screen is drawn
  // anew for it.
  void onResize(std::function<void()> handler) { resize_ = std::move(handler); }

  // KeyPrompt
  void discardTypeAhead() override;
  void waitForKey() override;

 private:
  void readOneKey(bool breakEndsWait);
  // The terminal's own events: a resumption after a stop, a new window size.
  // True when there was one.
  bool takeTerminalEvents();

  Profile profile_;
  int input_;
  bool installed_ = false;
  std::function<void()> echoSwitch_;
  std::function<void()> beforeWait_;
  std::function<void()> resume_;
  std::function<void()> resize_;
};

}  // namespace sudoku
