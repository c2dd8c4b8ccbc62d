// The entry point of both executables; the linked profile source decides which.
#include <unistd.h>

#include <memory>
#include <new>

#include "app/command_line.h"
#include "console/failure_report.h"
#include "console/profile.h"
#include "console/run_console.h"
#include "console/run_frame.h"
#include "console/standard_descriptors.h"
#include "console/write_all.h"
#include "program/program_flow.h"
#include "program/puzzle_state.h"
#include "program/solution_writer.h"

namespace sudoku {
namespace {

// The run's objects, allocated before the first statement with the buffers
// they keep (the screen's output reserved whole), so that a shortage of
// memory then is the start-up failure. During the run the files allocate at
// their open and report a shortage there; see Frame::run for the rest.
struct Run {
  explicit Run(Profile profile)
      : console(profile, ConsoleDescriptors::standard()),
        frame(profile, console.screen(), console.keyboard()),
        state(profile),
        solution(frame) {
    console.join(frame);
  }

  RunConsole console;
  Frame frame;
  PuzzleState state;
  SolutionFile solution;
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
  const int status = run->frame.run(
      [&run] { runProgramFlow(run->frame, run->console.screen(), run->state, run->solution); });
  // Lost standard output is no success, but a failure or a break keeps its
  // own status.
  if (run->console.reportLoss() && status == kExitNormal) {
    return kExitFailure;
  }
  return status;
}

// A batch run: plain text in and out, none of the screen's machinery. The
// standard descriptors are opened first, so that a file it opens never takes
// the place of a closed standard output.
int runBatch(Profile profile, const CommandLine& line) {
  openClosedStandardDescriptors();
  batch::BatchStreams streams;
  streams.programName = profileName(profile);
  return line.solve ? batch::runSolve(*line.solve, streams)
                    : batch::runGenerate(*line.generate, streams);
}

}  // namespace
}  // namespace sudoku

int main(int argc, char** argv) {
  const sudoku::CommandLine line = sudoku::readCommandLine(sudoku::kBuildProfile, argc, argv);
  if (line.answered) {
    return *line.answered;
  }
  if (line.solve || line.generate) {
    return sudoku::runBatch(sudoku::kBuildProfile, line);
  }
  return sudoku::runProgram(sudoku::kBuildProfile);
}
