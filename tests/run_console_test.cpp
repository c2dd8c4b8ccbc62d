// The run's devices as one object, handed pipes or a pseudo-terminal in
// place of the process's own descriptors and joined to a frame: where the
// text and the reports go, what the terminal shows and how it is left.
#include "console/run_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "console/failures.h"
#include "tests/emulated_terminal.h"
#include "tests/test_pipes.h"

namespace sudoku::test {
namespace {

// One run of `program` on a console handed `descriptors`.
int runOn(Profile profile, const ConsoleDescriptors& descriptors,
          const std::function<void(Screen&)>& program) {
  // The console comes first because the frame is built on its screen and keyboard; declared first,
  // it is also destroyed last. The two are joined before the run starts.
  RunConsole console(profile, descriptors);
  Frame frame(profile, console.screen(), console.keyboard());
  console.join(frame);
  return frame.run([&] {
    program(console.screen());
    endProgram();
  });
}

TEST(RunConsole, RedirectedTextAndReportsGoToTheOutputHandedIn) {
  struct Case {
    Profile profile;
    const char* expected;
    const char* onError;  // the second profile, with no screen at all: its report
  };
  for (const Case& c : {Case{Profile::first,
                             "GEEN\r\n\r\nFile not found in line No line number in module "
                             "SUDOKU   at address 1C4A:0112\r\n",
                             ""},
                        Case{Profile::second, "", "Error 53 at pgm-ctr: 318\n"}}) {
    Pipe input, output, error;
    const ConsoleDescriptors descriptors{input.ends[0], output.ends[1], error.ends[1], nullptr,
                                         nullptr};
    const int status = runOn(c.profile, descriptors, [](Screen& screen) {
      screen.writeText("GEEN", TextKind::item);
      screen.endLine();
      raiseFailure(FailureNumber::fileNotFound, CallSite::openPuzzle);
    });
    EXPECT_EQ(status, kExitFailure);
    EXPECT_EQ(readAvailable(output.ends[0]), c.expected) << profileName(c.profile);
    EXPECT_EQ(readAvailable(error.ends[0]), c.onError) << profileName(c.profile);
  }
}

TEST(RunConsole, DrawsOnTheTerminalHandedInAndLeavesItAsFound) {
  int master = -1;
  int slave = -1;
  winsize size{};
  // The same 25 by 80 as the emulated terminal below, so that the bytes are replayed on a screen
  // of the size they were drawn for.
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  termios before{};
  ::tcgetattr(slave, &before);
  Pipe error;
  const ConsoleDescriptors descriptors{slave, slave, error.ends[1], nullptr, nullptr};
  tcflag_t during = 0;
  const int status = runOn(Profile::second, descriptors, [&](Screen& screen) {
    termios modes{};
    ::tcgetattr(slave, &modes);
    // Taken from inside the program, since the modes are expected to differ only while the run
    // lasts; the check after the run could not show that echo was ever off.
    during = modes.c_lflag;
    screen.writeText("SUDOKU oplossing : GEEN", TextKind::item);
  });
  EXPECT_EQ(status, kExitNormal);
  EXPECT_EQ(during & ECHO, 0u);
  termios after{};
  ::tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  const std::string bytes = readAvailable(master);
  EXPECT_EQ(bytes.find('\x18'), std::string::npos) << "left by the end step, not as an abrupt end";
  EmulatedTerminal shown(25, 80);
  // Replaying the bytes checks what a user would see, not which sequences were sent. The text
  // stays on row 1 and the cursor waits on row 2, clear of it.
  shown.feed(bytes);
  EXPECT_EQ(shown.rowText(1), "SUDOKU oplossing : GEEN");
  EXPECT_TRUE(shown.cursorVisible());
  EXPECT_EQ(shown.cursorRow(), 2);
  ::close(master);
  ::close(slave);
}

TEST(RunConsole, ARefusedOutputIsNamedOnTheErrorHandedIn) {
  Pipe input, error;
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);  // a device that refuses every write: a full disk
  const ConsoleDescriptors descriptors{input.ends[0], full, error.ends[1], nullptr, nullptr};
  // Built here and not through runOn, because the console has to outlive the run to be asked about
  // the loss.
  RunConsole console(Profile::first, descriptors);
  Frame frame(Profile::first, console.screen(), console.keyboard());
  console.join(frame);
  // Lost output does not change the status of the run itself; it is reportLoss that tells of it,
  // and the message goes to the error pipe because the output takes nothing.
  EXPECT_EQ(frame.run([&] { console.screen().writeText("GEEN", TextKind::item); }), kExitNormal);
  EXPECT_TRUE(console.reportLoss());
  EXPECT_EQ(readAvailable(error.ends[0]), "sudoku: standard output: No space left on device\n");
  ::close(full);
}

}  // namespace
}  // namespace sudoku::test
