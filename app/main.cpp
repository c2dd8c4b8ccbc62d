// The entry point of both executables; the linked profile source decides which.
#include <unistd.h>

#include <memory>
#include <new>

#include "app/command_line.h"
#include "console/blocking_call.h"
#include "console/failure_report.h"
#include "console/keyboard.h"
#include "console/printer.h"
#include "console/profile.h"
#include "console/run_frame.h"
#include "console/screen.h"
#include "console/standard_descriptors.h"
#include "console/terminal_view.h"
#include "console/text_copy.h"
#include "console/write_all.h"
#include "solver/program_flow.h"
#include "solver/puzzle_state.h"
#include "solver/solution_writer.h"

namespace sudoku {
namespace {

// Everything the run needs, allocated before the first statement, so that a
// shortage of memory is the start-up failure and nothing else.
struct Run {
  explicit Run(Profile profile)
      : view(Terminal()),
        screen(profile),
        keyboard(profile, view.terminal().inputFd()),
        frame(profile, screen, keyboard),
        state(profile),
        solution(frame) {}

  TerminalView view;
  Screen screen;
  Printer printer;
  Keyboard keyboard;
  Frame frame;
  PuzzleState state;
  SolutionFile solution;
  TextCopy textCopy{STDOUT_FILENO};
};

int runProgram(Profile profile) {
  openClosedStandardDescriptors();
  std::unique_ptr<Run> run;
  try {
    run = std::make_unique<Run>(profile);
  } catch (const std::bad_alloc&) {
    writeAll(STDOUT_FILENO, memoryStartupFailure(profile));
    return kExitFailure;
  }
  TerminalView& view = run->view;
  Screen& screen = run->screen;
  Printer& printer = run->printer;
  Keyboard& keyboard = run->keyboard;
  Frame& frame = run->frame;
  TextCopy& textCopy = run->textCopy;

  const bool consoleOutput = ::isatty(STDOUT_FILENO) == 1;
  frame.setConsoleFlags(::isatty(STDIN_FILENO) == 1, consoleOutput);
  if (!consoleOutput && reportsOnStandardOutput(profile)) {
    // The terminal shows the screen before each text goes out, so that the
    // run's clear-screen comes before a reader of the text shows it on the
    // same terminal (sudoku | head) and never wipes it.
    screen.redirectText([&textCopy, &view, &screen](std::string_view bytes) {
      view.show(screen);
      textCopy.write(bytes);
    });
  }
  screen.onShow([&view](const Screen& shown) { view.show(shown); });
  screen.setPrinter([&printer](std::string_view bytes) { printer.print(bytes); });
  keyboard.onPrinterEchoSwitch([&screen] { screen.switchPrinterEcho(); });
  keyboard.onBeforeWait([&screen] { screen.showNow(); });
  keyboard.onResume([&view, &screen] { view.resume(screen); });
  keyboard.onResize([&view, &screen] { view.resize(screen); });

  // Start-up steps: the keyboard's, then the console's; end-of-run steps in
  // the opposite order.
  frame.addStartupStep([&keyboard, &printer] { keyboard.install(printer); });
  frame.addStartupStep([&view, &screen] { view.start(screen); });
  // The keyboard's step runs before every statement and in every wait of
  // a file or pipe. The second profile acts on a break there only once at
  // start, and then where text goes to the screen.
  frame.installStatementStep(Keyboard::eventTrigger(),
                             [&keyboard] { keyboard.perStatementStep(); });
  setWaitCheck(&frame.checkStatement());
  setWaitAnnouncement([&screen] { screen.showNow(); });
  if (!breaksBeforeStatements(profile)) {
    frame.addStartupStep([&keyboard] { keyboard.actOnPendingBreak(); });
    screen.onWriteText([&keyboard] { keyboard.actOnPendingBreak(); });
  }
  frame.addEndStep([&view, &screen] { view.end(screen); });
  frame.addEndStep([&keyboard] { keyboard.remove(); });

  const int status = frame.run([&] { runProgramFlow(frame, screen, run->state, run->solution); });
  setWaitCheck(nullptr);
  setWaitAnnouncement(nullptr);
  // Lost standard output is no success, but a failure or a break keeps its
  // own status.
  if (textCopy.reportLoss(profileName(profile)) && status == kExitNormal) {
    return kExitFailure;
  }
  return status;
}

}  // namespace
}  // namespace sudoku

int main(int argc, char** argv) {
  if (const auto answered = sudoku::answerCommandLine(sudoku::kBuildProfile, argc, argv)) {
    return *answered;
  }
  return sudoku::runProgram(sudoku::kBuildProfile);
}
