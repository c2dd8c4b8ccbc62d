// The signal module's end of the process, in a child of its own: a fault of
// the processor (not a signal sent by kill) restores the terminal from the
// prepared bytes, removes the file named for removal, and then ends the
// process by the fault itself.
#include "console/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/file_test_support.h"
#include "tests/test_puzzles.h"

namespace sudoku::test {
namespace {

TEST(Signals, AFaultRestoresTheTerminalAndRemovesTheNewFileBeforeItEnds) {
  ScratchDirectory here;
  writeFile("new file", "half a grid");
  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::close(channel[0]);
    signals::install(Profile::first, false);
    const termios modes{};
    signals::armTerminalRestore(channel[1], &modes, "restored");
    signals::armFileRemoval(AT_FDCWD, "new file");
    // A write to a page that takes none: the processor's own fault.
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile char*>(page) = 1;
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string received;
  char buffer[64];
  for (ssize_t got = 0; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
    received.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(received, "restored");
  EXPECT_FALSE(std::filesystem::exists("new file"));
  if (kSanitized) {
    // The sanitizer's report of the fault ends the process in its turn.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
  } else {
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  }
}

}  // namespace
}  // namespace sudoku::test
