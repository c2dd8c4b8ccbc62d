// Whole runs of the built executables in a scratch directory.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct RunResult {
  int status;
};

int runIn(const std::filesystem::path& dir, const char* exe) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) {
      _exit(127);
    }
    execl(exe, exe, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Run, BothExecutablesEndNormally) {
  const auto dir = std::filesystem::temp_directory_path() / ("sudoku-run-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  EXPECT_EQ(runIn(dir, SUDOKU_EXE), 0);
  EXPECT_EQ(runIn(dir, SUDOKU2_EXE), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
