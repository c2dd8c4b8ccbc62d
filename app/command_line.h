// The command line of both executables. Without arguments the run starts;
// --help and --version answer on standard output, and any other argument is
// a usage error. An answer reads no file and leaves the terminal alone.
#pragma once

#include <optional>

#include "console/profile.h"

namespace sudoku {

// Exit status of a command line that names something the program does not
// know.
constexpr int kExitUsage = 2;

// Answers the command line (argv[1] to argv[argc-1]) when it
// asks something, and returns the exit status; returns nothing when the run
// is to start.
std::optional<int> answerCommandLine(Profile profile, int argc, const char* const* argv);

}  // namespace sudoku
