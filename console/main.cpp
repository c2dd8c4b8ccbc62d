// The entry point of both executables; the linked profile source decides which.
#include <unistd.h>

#include <memory>
#include <new>

#include "console/failure_report.h"
#include "console/keyboard.h"
#include "console/profile.h"
#include "console/run_frame.h"
#include "console/stream_sink.h"
#include "solver/puzzle_state.h"
#include "solver/search.h"

namespace sudoku {
namespace {

// Everything the run needs, allocated before the first statement.
struct Run {
  explicit Run(Profile profile)
      : reports(STDOUT_FILENO),
        keyboard(profile, STDIN_FILENO),
        frame(profile, reports, keyboard),
        state(profile) {}

  StreamSink reports;
  Keyboard keyboard;
  Frame frame;
  PuzzleState state;
};

int runProgram(Profile profile) {
  std::unique_ptr<Run> run;
  try {
    run = std::make_unique<Run>(profile);
  } catch (const std::bad_alloc&) {
    writeAll(STDOUT_FILENO, memoryStartupFailure(profile));
    return kExitFailure;
  }
  Frame& frame = run->frame;
  frame.setConsoleFlags(::isatty(STDIN_FILENO) == 1, ::isatty(STDOUT_FILENO) == 1);
  Keyboard& keyboard = run->keyboard;
  frame.addStartupStep([&keyboard] { keyboard.install(); });
  if (runsStatementStep(profile)) {
    frame.statementCheck().install(Keyboard::eventTrigger(),
                                   [&keyboard] { keyboard.perStatementStep(); });
  }
  frame.addEndStep([&keyboard] { keyboard.remove(); });

  PuzzleState& state = run->state;
  return frame.run([&] {
    const StatementCheck& checkStatement = frame.checkStatement();
    state.solvedColour = 12;
    state.blankColour = 0;
    markGivens(state, checkStatement);
    buildGrids(state, checkStatement);
    solvePuzzle(state, checkStatement);
    endProgram();
  });
}

}  // namespace
}  // namespace sudoku

int main() { return sudoku::runProgram(sudoku::kBuildProfile); }
