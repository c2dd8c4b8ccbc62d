// The run frame: reports, the termination sequence in its order, the key
// prompt, and the exit status of every kind of end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/run_frame.h"
#include "tests/case_table.h"

namespace sudoku::test {
namespace {

// Records everything the frame does in one log, in order.
struct Recorder : ReportSink, KeyPrompt {
  // RecordedFile and the startup and end steps append here too, so one comparison checks the order
  // across all of them.
  std::vector<std::string> log;
  // The prefix keeps an empty report visible as an entry of its own.
  void writeReport(std::string_view text) override { log.push_back("report:" + std::string(text)); }
  void showNow() override { log.push_back("show"); }
  void discardTypeAhead() override { log.push_back("discard"); }
  void waitForKey() override { log.push_back("key"); }
};

// An open file whose close can be made to fail. It holds a reference to the recorder's log, so it
// must be declared after the FrameRun that owns the log.
struct RecordedFile : OpenFile {
  explicit RecordedFile(std::vector<std::string>& log, bool fails) : log(log), fails(fails) {}
  void closeAtEnd() override {
    log.push_back("close");
    if (fails) {
      // Raised after the log entry, so a failed close still shows as attempted.
      raiseFailure(FailureNumber::diskFull, CallSite::closeSolution);
    }
  }
  std::vector<std::string>& log;
  bool fails;
};

struct FrameRun {
  Recorder recorder;
  int status = -1;
  void run(Profile profile, bool consoleInput, bool consoleOutput,
           const std::function<void(Frame&)>& program) {
    // The recorder is passed twice, once as the sink for reports and once as the key prompt.
    Frame frame(profile, recorder, recorder);
    frame.setConsoleFlags(consoleInput, consoleOutput);
    // The two startup steps fill log entries 0 and 1, which is why other tests find the first
    // report at index 2.
    frame.addStartupStep([this] { recorder.log.push_back("start keyboard"); });
    frame.addStartupStep([this] { recorder.log.push_back("start console"); });
    frame.addEndStep([this] { recorder.log.push_back("end console"); });
    frame.addEndStep([this] { recorder.log.push_back("end keyboard"); });
    status = frame.run([&] { program(frame); });
  }
};

using Log = std::vector<std::string>;

TEST(Frame, NormalEndWritesNothingAndAwaitsNoKey) {
  FrameRun r;
  r.run(Profile::first, true, true, [](Frame&) { endProgram(); });
  EXPECT_EQ(r.status, kExitNormal);
  EXPECT_EQ(r.recorder.log,
            (Log{"start keyboard", "start console", "show", "end console", "end keyboard"}));
}

// The report goes out before the file is closed, and the disk-full failure of that close adds no
// second report and leaves the exit status as it was. Type-ahead is discarded before the wait, so
// a key pressed earlier cannot answer the prompt.
TEST(Frame, FailureReportThenFilesThenPromptThenEndSteps) {
  FrameRun r;
  RecordedFile file(r.recorder.log, true);  // its close fails again: ignored
  r.run(Profile::first, true, true, [&](Frame& frame) {
    frame.fileOpened(file);
    raiseFailure(FailureNumber::fileNotFound, CallSite::openPuzzle);
  });
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_EQ(r.recorder.log,
            (Log{"start keyboard", "start console",
                 "report:\r\nFile not found in line No line number in module SUDOKU   at address "
                 "1C4A:0112\r\n",
                 "close", "report:\r\nHit any key to return to system", "show", "discard", "key",
                 "report:\r\n", "show", "end console", "end keyboard"}));
}

TEST(Frame, KeyPromptOnlyWithBothConsolesInTheFirstProfile) {
  struct Case {
    Profile profile;
    bool input, output, prompt;
  };
  // Each of the last three rows takes away one condition of the first: console input, console
  // output, or the first profile.
  forEachCase(
      {Case{Profile::first, true, true, true}, Case{Profile::first, false, true, false},
       Case{Profile::first, true, false, false}, Case{Profile::second, true, true, false}},
      [&](const Case& c) {
        FrameRun r;
        r.run(c.profile, c.input, c.output, [](Frame&) { raiseBreak(); });
        EXPECT_EQ(r.status, kExitBreak);
        const bool prompted =
            std::find(r.recorder.log.begin(), r.recorder.log.end(), "key") != r.recorder.log.end();
        EXPECT_EQ(prompted, c.prompt) << c.input << c.output;
        EXPECT_EQ(r.recorder.log[2], c.profile == Profile::first ? "report:*Break*" : "report:");
      });
}

// The program returns without calling endProgram, which must count as a normal end. Since
// fileClosed took the file off the frame's list, no "close" may appear in the log.
TEST(Frame, ClosedFilesAreNotClosedAgainAndReturningEndsNormally) {
  FrameRun r;
  RecordedFile file(r.recorder.log, false);
  r.run(Profile::second, true, true, [&](Frame& frame) {
    frame.fileOpened(file);
    frame.fileClosed(file);
  });
  EXPECT_EQ(r.status, kExitNormal);
  EXPECT_EQ(std::count(r.recorder.log.begin(), r.recorder.log.end(), "close"), 0);
}

TEST(Frame, SecondProfileFailureReport) {
  FrameRun r;
  r.run(Profile::second, true, true,
        [](Frame&) { raiseFailure(FailureNumber::pathFileAccessError, CallSite::openSolution); });
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_EQ(r.recorder.log[2], "report:\r\nError 75 at pgm-ctr: 1193");
}

TEST(Frame, StatementStepRunsOnlyWhileTriggered) {
  volatile std::sig_atomic_t trigger = 0;
  int runs = 0;
  StatementCheck check;
  // A check without an installed step must simply return.
  check();  // nothing installed
  check.install(trigger, [&] { ++runs; });
  check();
  trigger = 1;
  check();
  check();
  // Of the three calls after the install, the first sees trigger 0 and is skipped. The other two
  // both run the step, because the check does not reset the trigger.
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace sudoku::test
