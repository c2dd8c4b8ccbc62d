// The entry point of both executables; the linked profile source decides which.
#include <unistd.h>

#include <memory>
#include <new>

#include "console/failure_report.h"
#include "console/files.h"
#include "console/keyboard.h"
#include "console/printer.h"
#include "console/profile.h"
#include "console/run_frame.h"
#include "console/screen.h"
#include "console/stream_sink.h"
#include "console/terminal_view.h"
#include "solver/program_flow.h"
#include "solver/puzzle_state.h"
#include "solver/solution_writer.h"

namespace sudoku {
namespace {

// Everything the run needs, allocated before the first statement, so that a
// shortage of memory is the start-up failure and nothing else.
struct Run {
  explicit Run(Profile profile)
      : view(Terminal(profile)),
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
};

int runProgram(Profile profile) {
  // A write past a file-size limit then fails as a full disk instead of
  // killing the run.
  ignoreFileSizeSignal();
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

  const bool consoleOutput = ::isatty(STDOUT_FILENO) == 1;
  frame.setConsoleFlags(::isatty(STDIN_FILENO) == 1, consoleOutput);
  if (!consoleOutput && reportsOnStandardOutput(profile)) {
    screen.redirectText([](std::string_view bytes) { writeAll(STDOUT_FILENO, bytes); });
  }
  screen.onShow([&view](const Screen& shown) { view.show(shown); });
  screen.setPrinter([&printer](std::string_view bytes) { printer.print(bytes); });
  keyboard.onPrinterEchoSwitch([&screen] { screen.switchPrinterEcho(); });
  keyboard.onBeforeWait([&screen] { screen.showNow(); });

  // Start-up steps: the keyboard's, then the console's; end-of-run steps in
  // the opposite order.
  frame.addStartupStep([&keyboard] { keyboard.install(); });
  frame.addStartupStep([&view, &screen] { view.start(screen); });
  if (runsStatementStep(profile)) {
    frame.statementCheck().install(Keyboard::eventTrigger(),
                                   [&keyboard] { keyboard.perStatementStep(); });
  } else {
    // The second profile acts on a break once at start and then only where
    // text goes to the screen.
    frame.addStartupStep([&keyboard] { keyboard.actOnPendingBreak(); });
    screen.onWriteText([&keyboard] { keyboard.actOnPendingBreak(); });
  }
  frame.addEndStep([&view, &screen] { view.end(screen); });
  frame.addEndStep([&keyboard] { keyboard.remove(); });

  return frame.run([&] { runProgramFlow(frame, screen, run->state, run->solution); });
}

}  // namespace
}  // namespace sudoku

int main() {
  return sudoku::runProgram(sudoku::kBuildProfile);
}
