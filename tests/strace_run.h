// Whole runs under strace, whose fault injection places a signal or a
// refusal at an exact system call of the run.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/pty_run.h"
#include "tests/session_harness.h"

namespace sudoku::test {

// Standard input from /dev/null, standard output and error to /dev/null, no
// controlling terminal: the run goes straight through.
inline void detachedInChild() {
  ::setsid();
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, STDIN_FILENO);
  ::dup2(null, STDOUT_FILENO);
  ::dup2(null, STDERR_FILENO);
}

// How often each of `calls` comes in the strace log `log` (made with -o).
inline std::vector<int> callsIn(const std::filesystem::path& log,
                                const std::vector<std::string>& calls) {
  std::vector<int> counts(calls.size(), 0);
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      counts[i] += line.rfind(calls[i] + "(", 0) == 0 ? 1 : 0;
    }
  }
  return counts;
}

// strace's path, found on PATH before any fork ("" when missing).
inline const std::string& stracePath() {
  static const std::string path = [] {
    const char* search = std::getenv("PATH");
    std::string folders = search != nullptr ? search : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
      const std::size_t end = std::min(folders.find(':', start), folders.size());
      const std::string candidate = folders.substr(start, end - start) + "/strace";
      if (::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
      start = end + 1;
    }
    return std::string();
  }();
  return path;
}

// The command line of `exe` under strace with `straceArguments`. The leak
// check of a sanitized build cannot run under a tracer.
inline std::vector<std::string> straceWords(const char* exe,
                                            const std::vector<std::string>& straceArguments) {
  std::vector<std::string> words = {stracePath(), "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0"};
  words.insert(words.end(), straceArguments.begin(), straceArguments.end());
  words.push_back(exe);
  return words;
}

// An argv for execv over `words`, which must outlive it.
inline std::vector<char*> argvOf(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  return argv;
}

// Runs `exe` in `dir` under strace with `straceArguments`, which strace
// puts before the command, with the descriptors that `setUp` (by default
// detachedInChild) arranges in the child. strace ends as the run ends (by the same signal
// when a signal ended it). Everything is prepared before the fork: the
// tests run several at once, and the child only calls what is safe there.
inline RunEnd runUnderStrace(const char* exe, const ScratchDir& dir,
                             const std::vector<std::string>& straceArguments,
                             const std::function<void()>& setUp = detachedInChild) {
  std::vector<std::string> words = straceWords(exe, straceArguments);
  std::vector<char*> argv = argvOf(words);
  const pid_t pid = startRun(exe, dir, [&] {
    setUp();
    ::execv(argv[0], argv.data());
    ::_exit(127);
  });
  return awaitRun(pid);
}

// Why strace cannot trace a run here ("" when it can): not installed, or
// tracing refused (a container without ptrace).
inline std::string straceRefusal() {
  static const std::string refusal = [] {
    if (stracePath().empty()) {
      return std::string("strace is not installed");
    }
    ScratchDir dir;
    const RunEnd end = runUnderStrace("/bin/true", dir, {"-o", "/dev/null"});
    return end.exitStatus == 0 ? std::string() : std::string("strace cannot trace a process here");
  }();
  return refusal;
}

}  // namespace sudoku::test
