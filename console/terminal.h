// The terminal the run draws on and its modes. It is found once at start
// among the descriptors it is handed (the output when that is a terminal,
// else the controlling terminal, else none: a headless run), its modes are
// saved before the run changes them, and they are put back at every end of
// the run, also when a signal ends or stops the process (signals.h).
//
// A run started outside the terminal's foreground process group (`cmd &`)
// never stops for the terminal: with its output the terminal it draws
// there as any background job writes, but reads no key and changes no mode,
// also after `fg`; otherwise it has no terminal at all.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

#include "console/file_descriptor.h"

namespace sudoku {

class Terminal {
 public:
  // Finds the terminal among `input` and `output` (the run's standard input
  // and output); opens `controllingTerminal` (a path, or nullptr for none)
  // when one of them is not a terminal. Changes nothing yet.
  Terminal(int input, int output, const char* controllingTerminal);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool headless() const { return output_ < 0; }
  // Where the screen is drawn, -1 when headless.
  int outputFd() const { return output_; }
  // Where keys are read: the input when it is a terminal, else the
  // controlling terminal, else -1.
  int inputFd() const { return input_; }
  // The window size; 25 x 80 when it cannot be told.
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Reads the window size again, after it changed.
  void readSize();

  // Saves the modes, has a signal that ends or stops the process write
  // `abortBytes` and put the modes back, and switches echo off; from the
  // background only the first. It writes nothing: the renderer prepares the
  // screen with its first update.
  void enter(std::string_view abortBytes);
  // Replaces what an abrupt end writes (the cursor moves with every update).
  void setAbortBytes(std::string_view abortBytes);
  // After the process was stopped and continued: the run's modes again when
  // it is in the foreground and started there (the caller then draws
  // everything anew).
  void resume();
  // Writes `endBytes`, puts the saved modes back; abrupt ends restore
  // nothing from now on. A run whose modes were put back at a stop and which
  // is now in the background leaves the terminal to the shell as it is.
  void leave(std::string_view endBytes);

 private:
  int output_ = -1;
  int input_ = -1;
  bool drawsOnOutput_ = false;  // output_ is the output handed in, not owned_
  FileDescriptor owned_;        // the controlling terminal, when this object opened it
  int rows_ = 25;
  int columns_ = 80;
  bool startedInBackground_ = false;
  bool entered_ = false;
  bool modesSaved_ = false;  // enter saved the modes and set the run's
  bool holdsModes_ = false;  // the run's modes are set: a restore puts them back
  termios savedModes_{};
  termios runModes_{};
  std::string abortBytes_;
};

// True when `fd` is the controlling terminal and another process group has
// it in the foreground: a mode change or a read there would stop the
// process.
bool inBackgroundOf(int fd);

}  // namespace sudoku
