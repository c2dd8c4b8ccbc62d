// The terminal the run draws on and its modes. It is found once at start
// (standard output when that is a terminal, else the controlling terminal,
// else none: a headless run), its modes are saved before the run changes
// them, and they are put back at every end of the run, also when SIGTERM or
// SIGHUP ends the process.
#pragma once

#include <termios.h>

#include <string_view>

#include "console/profile.h"

namespace sudoku {

class Terminal {
 public:
  // Finds the terminal; opens the controlling terminal when standard output
  // is not one. Changes nothing yet.
  explicit Terminal(Profile profile);
  ~Terminal();
  Terminal(Terminal&& other) noexcept;
  Terminal& operator=(Terminal&&) = delete;
  Terminal(const Terminal&) = delete;

  bool headless() const { return output_ < 0; }
  // Where the screen is drawn, -1 when headless.
  int outputFd() const { return output_; }
  // Where keys are read: standard input when it is a terminal, else the
  // controlling terminal, else -1.
  int inputFd() const { return input_; }
  // The window size; 25 x 80 when it cannot be told.
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // Saves the modes, installs the handlers that restore them when a signal
  // ends or (second profile) stops the process, switches echo off and writes
  // `startBytes`. `restoreBytes` is what an abrupt end writes.
  void enter(std::string_view startBytes, std::string_view restoreBytes);
  // Replaces what an abrupt end writes (the cursor moves with every update).
  void setRestoreBytes(std::string_view restoreBytes);
  // True once after the process was stopped and continued: what the
  // terminal shows is no longer known.
  static bool takeRedrawRequest();
  // Writes `endBytes`, puts the saved modes and signal handlers back.
  void leave(std::string_view endBytes);

 private:
  Profile profile_;
  int output_ = -1;
  int input_ = -1;
  int owned_ = -1;  // the controlling terminal, when this object opened it
  int rows_ = 25;
  int columns_ = 80;
  bool entered_ = false;
};

}  // namespace sudoku
