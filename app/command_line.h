// The command line of both executables. Without arguments the ordinary run
// starts; --help and --version answer on standard output; --solve and
// --generate ask for a batch run; anything else is a usage error. An answer
// or a usage error reads no file and leaves the terminal alone.
#pragma once

#include <optional>

#include "batch/batch_run.h"
#include "console/profile.h"

namespace sudoku {

// Exit status of a command line that names something the program does not
// know, or an option's value it cannot take.
constexpr int kExitUsage = 2;

// What the command line asks for: exactly one of an answer already given
// (its exit status), a batch run, or none of them for the ordinary run.
struct CommandLine {
  std::optional<int> answered;
  std::optional<batch::SolveRequest> solve;
  std::optional<batch::GenerateRequest> generate;
};

// Reads argv[1] to argv[argc-1]; answers --help, --version and usage errors
// itself (on standard output or standard error).
CommandLine readCommandLine(Profile profile, int argc, const char* const* argv);

}  // namespace sudoku
