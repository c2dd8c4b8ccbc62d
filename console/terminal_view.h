// The screen shown on the run's terminal: the terminal found at start, the
// renderer that draws on it, and the console's start-up and end-of-run steps.
#pragma once

#include "console/screen.h"
#include "console/terminal.h"
#include "console/terminal_renderer.h"

namespace sudoku {

class TerminalView {
 public:
  // The terminal found among the descriptors handed in (see Terminal).
  TerminalView(int input, int output, const char* controllingTerminal);
  TerminalView(const TerminalView&) = delete;
  TerminalView& operator=(const TerminalView&) = delete;

  const Terminal& terminal() const { return terminal_; }

  // The console's start-up step: the terminal's modes saved and echo off;
  // the first update then hides the cursor, turns wrapping off and clears
  // the window.
  void start(const Screen& screen);
  // Brings the terminal up to date with `screen`.
  void show(const Screen& screen);
  // After the process was stopped and continued: the terminal is set up
  // again and `screen` drawn in full.
  void resume(const Screen& screen);
  // The window changed its size: `screen` drawn in full for the new one.
  void resize(const Screen& screen);
  // The console's end-of-run step: the last update, then the terminal left
  // usable with the cursor at the start of a line that the run's text does
  // not hold (see TerminalRenderer::endSequence). What it shows stays.
  void end(const Screen& screen);

 private:
  Terminal terminal_;
  TerminalRenderer renderer_;
};

}  // namespace sudoku
