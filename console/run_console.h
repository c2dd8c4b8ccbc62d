// The run's devices in one object: the terminal and the screen it shows, the
// keyboard, the printer and the copy of the text for a redirected standard
// output. It is handed the descriptors it works on, wires its parts to one
// another, and joins the run frame, which hands it its waits.
#pragma once

#include <string_view>

#include "console/blocking_call.h"
#include "console/keyboard.h"
#include "console/printer.h"
#include "console/profile.h"
#include "console/run_frame.h"
#include "console/screen.h"
#include "console/terminal_view.h"
#include "console/text_copy.h"

namespace sudoku {

// What the console works on.
struct ConsoleDescriptors {
  int input;   // standard input
  int output;  // standard output: the screen when a terminal, else the text copy
  int error;   // standard error: where a loss of standard output is named
  // Opened when the input or the output is not a terminal; nullptr for none.
  const char* controllingTerminal;
  // The printer echo's device; nullptr for none.
  const char* printerDevice;

  // The process's own: descriptors 0, 1 and 2, /dev/tty and /dev/lp0.
  static ConsoleDescriptors standard();
};

class RunConsole {
 public:
  // Finds the terminal and wires the parts together; changes nothing yet.
  RunConsole(Profile profile, const ConsoleDescriptors& descriptors);
  RunConsole(const RunConsole&) = delete;
  RunConsole& operator=(const RunConsole&) = delete;

  // Where the statements and the frame's reports go.
  Screen& screen() { return screen_; }
  // The keys the frame's key prompt waits for.
  Keyboard& keyboard() { return keyboard_; }

  // Joins `frame`, made with screen() and keyboard(): the text copy writes
  // with the frame's waits, the keyboard's step becomes the frame's
  // statement step, and the console's start-up and end-of-run steps are
  // registered there. The frame must live until its run has returned, the
  // last time the console writes; it is joined once only.
  void join(Frame& frame);

  // After the run: when standard output refused text, names the refusal on
  // standard error and returns true.
  bool reportLoss() const;

 private:
  void sendText(std::string_view bytes);
  void reportWithoutScreen(std::string_view text) const;

  Profile profile_;
  ConsoleDescriptors descriptors_;
  bool joined_ = false;
  Waits waits_;  // the joined frame's, none before
  TerminalView view_;
  Screen screen_;
  Printer printer_;
  Keyboard keyboard_;
  TextCopy textCopy_;
};

}  // namespace sudoku
