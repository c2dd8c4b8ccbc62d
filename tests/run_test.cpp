// Whole runs of the built executables with no terminal: how each kind of end
// shows in the exit status, in standard output and in the files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/pty_run.h"

namespace sudoku::test {
namespace {

const std::string kPuzzleLine = "0 0 3 9 0 0 5 0 2\r\n";

struct Exe {
  const char* path;
  const char* name;
};
constexpr Exe kFirst{SUDOKU_EXE, "sudoku"};
constexpr Exe kSecond{SUDOKU2_EXE, "sudoku2"};

TEST(Run, ExitStatusOfEachKindOfEnd) {
  for (const Exe& exe : {kFirst, kSecond}) {
    ScratchDir solved;
    solved.write("sudotest.txt", kPuzzleLine);
    EXPECT_EQ(runHeadless(exe.path, solved, "out.txt"), 0) << exe.name;

    ScratchDir unsolvable;  // no filling: still a normal end
    unsolvable.write("sudotest.txt", "0 1 2 3 4 5 6 7 8\r\n9\r\n");
    EXPECT_EQ(runHeadless(exe.path, unsolvable, "out.txt"), 0) << exe.name;
    EXPECT_TRUE(unsolvable.exists("sudoopl.txt")) << exe.name;

    ScratchDir missing;  // no puzzle file: a failure
    EXPECT_EQ(runHeadless(exe.path, missing, "out.txt"), 1) << exe.name;
    EXPECT_FALSE(missing.exists("sudoopl.txt")) << exe.name;
  }
}

// A break while the run waits for its puzzle: "sudotest.txt" is a pipe that
// gets its bytes only after Ctrl+C has been pressed, so the break is pending
// before or while the puzzle is read.
TEST(Run, BreakWhileReadingEndsWithStatus130) {
  for (const Exe& exe : {kFirst, kSecond}) {
    ScratchDir dir;
    PuzzlePipe pipe(dir);
    ASSERT_TRUE(pipe.ready());
    const pid_t pid = fork();
    if (pid == 0) {
      setsid();
      const int null = open("/dev/null", O_RDONLY);
      const int out = open((dir.path() / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(null, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      if (chdir(dir.path().c_str()) != 0) {
        _exit(127);
      }
      execl(exe.path, exe.path, static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(pid, 0) << exe.name << ": no run started";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!catchesSignal(pid, SIGINT) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(catchesSignal(pid, SIGINT)) << exe.name;
    kill(pid, SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pipe.feed(kPuzzleLine);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << exe.name;
    EXPECT_EQ(WEXITSTATUS(status), 130) << exe.name;
    // The first profile reports the break; the second ends without a word.
    EXPECT_EQ(dir.read("out.txt"), exe.path == kFirst.path ? "*Break*" : "") << exe.name;
    EXPECT_FALSE(dir.exists("sudoopl.txt")) << exe.name;
  }
}

}  // namespace
}  // namespace sudoku::test
