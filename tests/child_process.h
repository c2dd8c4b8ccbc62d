// Runs an executable as a child process with the test's arguments and
// standard input, and collects what it writes to standard output and error.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace sudoku::test {

struct ChildResult {
  int exitStatus = -1;  // -1 when a signal ended it
  int endSignal = 0;
  std::string out;
  std::string err;
};

// Runs `exe` with `arguments` in `directory` (empty: the test's own), feeds
// it `input` on standard input and closes that, and waits for its end.
// `inChild` runs in the child just before the exec.
ChildResult runChild(const std::string& exe, const std::vector<std::string>& arguments,
                     const std::string& input = "", const std::string& directory = "",
                     const std::function<void()>& inChild = {});

// A child whose standard input the test writes piece by piece and whose
// standard output it reads while it runs.
class InteractiveChild {
 public:
  InteractiveChild(const std::string& exe, const std::vector<std::string>& arguments);
  ~InteractiveChild();
  InteractiveChild(const InteractiveChild&) = delete;
  InteractiveChild& operator=(const InteractiveChild&) = delete;

  void write(const std::string& bytes);
  // Reads standard output until it holds `lines` lines or `limit` passes;
  // returns what it read so far.
  std::string readLines(std::size_t lines, std::chrono::milliseconds limit);
  // Closes standard input and waits for the end; returns the exit status.
  int finish();

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string read_;
};

}  // namespace sudoku::test
