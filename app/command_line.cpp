#include "app/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "console/write_all.h"

namespace sudoku {

namespace {

std::string usageLine(Profile profile) {
  return std::string("usage: ") + profileName(profile) + " [--help | --version]";
}

std::string helpText(Profile profile) {
  const std::string name = profileName(profile);
  const bool first = profile == Profile::first;
  std::string text = "Usage: " + name + " [--help | --version]\n";
  text +=
      "Solves the 9x9 puzzle in sudotest.txt in the current directory on an\n"
      "80x25 colour screen and writes the solution to sudoopl.txt there.\n"
      "\n"
      "Keys while it runs:\n";
  if (first) {
    text +=
        "  Ctrl+C  stops the run (*Break*)\n"
        "  Ctrl+Z  pauses until the next key\n"
        "  Ctrl+\\  switches the printer echo when /dev/lp0 can be opened\n";
  } else {
    text +=
        "  Ctrl+C  stops the run at its next text on the screen\n"
        "  Ctrl+Z  the shell's job control; fg goes on\n";
  }
  text +=
      "\n"
      "Exit status: 0 normal end, with or without a solution; 1 failure;\n"
      "2 usage error; 130 stopped by Ctrl+C.\n"
      "\n"
      "Full documentation: man " +
      name + "\n";
  return text;
}

std::string versionText(Profile profile) {
  return std::string(profileName(profile)) + " " + SUDOKU_VERSION + "\n";
}

// An argument as it is named on standard error: control characters, which
// the terminal would act on, show as '?'.
std::string printable(std::string_view argument) {
  std::string shown(argument);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      c = '?';
    }
  }
  return shown;
}

// Writes an answer to standard output; a refused write is named on standard
// error and fails, as it does for the coreutils.
int answer(Profile profile, const std::string& text) {
  if (writeAll(STDOUT_FILENO, text)) {
    return 0;
  }
  const std::string fault =
      std::string(profileName(profile)) + ": standard output: " + std::strerror(errno) + "\n";
  writeAll(STDERR_FILENO, fault);
  return 1;
}

}  // namespace

std::optional<int> answerCommandLine(Profile profile, int argc, const char* const* argv) {
  bool help = false;
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") {
      help = true;
    } else if (argument == "--version") {
      version = true;
    } else {
      const std::string line = std::string(profileName(profile)) + ": unknown argument '" +
                               printable(argument) + "' (" + usageLine(profile) + ")\n";
      writeAll(STDERR_FILENO, line);
      return kExitUsage;
    }
  }
  if (help) {
    return answer(profile, helpText(profile));
  }
  if (version) {
    return answer(profile, versionText(profile));
  }
  return std::nullopt;
}

}  // namespace sudoku
