// Helpers for tests that touch real files: a scratch directory to run in, a
// frame that reports nowhere, the failure a call ends with, and a forked
// child for faults that must not disturb the test process.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "console/failures.h"
#include "console/run_frame.h"
#include "program/solution_writer.h"

namespace sudoku::test {

// A fresh directory that is the current directory while the object lives.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sudoku-files-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

inline void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string fileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct QuietFrame : ReportSink, KeyPrompt {
  void writeReport(std::string_view text) override { reports += text; }
  void showNow() override {}
  void discardTypeAhead() override {}
  void waitForKey() override {}
  std::string reports;
};

// The ordinary failure that `call` ends with, or nothing when it returns.
struct Failure {
  int number;
  CallSite site;
  bool operator==(const Failure&) const = default;
};

inline std::optional<Failure> failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunEnd& end) {
    return Failure{numberOf(end.number), *end.site};
  }
  return std::nullopt;
}

// Runs `call` in a forked child and hands back the failure it ended with
// (number 0 when it returned). The child changes nothing in this process.
inline Failure failureInChild(const std::function<void()>& call) {
  int channel[2];
  if (::pipe(channel) != 0) {
    return Failure{-1, CallSite::openPuzzle};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    const std::optional<Failure> failure = failureOf(call);
    const Failure result = failure.value_or(Failure{0, CallSite::openPuzzle});
    const int words[2] = {result.number, static_cast<int>(result.site)};
    [[maybe_unused]] const ssize_t sent = ::write(channel[1], words, sizeof words);
    ::_exit(0);
  }
  ::close(channel[1]);
  int words[2] = {-1, 0};
  [[maybe_unused]] const ssize_t got = ::read(channel[0], words, sizeof words);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return Failure{words[0], static_cast<CallSite>(words[1])};
}

// Runs `check` in a forked child and hands back its exit status: 0 when
// every expectation of the child held. For checks that need another user or
// limits of their own.
inline int statusOfChild(const std::function<int()>& check) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(check());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Root ignores permission bits; a child that refuses by them drops to an
// unprivileged user first.
inline void dropPrivilegesIfRoot() {
  if (::geteuid() == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
      ::_exit(99);
    }
  }
}

// The names in the current directory other than `keep`: a new file left
// behind shows here.
inline std::vector<std::string> otherNames(const std::string& keep) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name != keep) {
      names.push_back(name);
    }
  }
  return names;
}

// Writes every cell of the grid to the open `file`, in the order the program
// does: row by row, the line end after column 9.
inline void writeAllCells(SolutionFile& file, const PuzzleState& state) {
  for (int row = 1; row <= 9; ++row) {
    for (int column = 1; column <= 9; ++column) {
      writeSolutionCell(file, state, row, column);
    }
  }
}

}  // namespace sudoku::test
