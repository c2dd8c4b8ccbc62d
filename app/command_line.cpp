/*
 * Turns the arguments into an exit status already answered, a batch request, or neither for the
 * ordinary run. CLI11 only splits the arguments: number options arrive as text in NumberOption and
 * are checked by wholeNumber, so their faults are worded here. readCommandLine works in a fixed
 * order: parse, leftover arguments, number ranges, combinations of options, then help, version and
 * the requests. The first fault found sets the answered status and later steps leave it alone, so
 * one message is printed. The requests dereference their numbers untested because the range step
 * has passed them.
 */
#include "app/command_line.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/write_all.h"

namespace sudoku {

namespace {

// The fault text of --jobs below spells this bound out as 1024, so the two change together.
constexpr unsigned kMostJobs = 1024;

std::string usageText(const std::string& name) {
  return "Usage: " + name + " [--help | --version]\n" + "       " + name +
         " --solve [--count[=N]] [--jobs N] [--quiet] [FILE...]\n" + "       " + name +
         " --generate N [--seed S] [--symmetric] [--jobs N] [--quiet]\n";
}

std::string helpText(Profile profile) {
  const std::string name = profileName(profile);
  const bool first = profile == Profile::first;
  std::string text = usageText(name);
  text +=
      "Without arguments: solves the 9x9 puzzle in sudotest.txt in the current\n"
      "directory on an 80x25 colour screen and writes the solution to sudoopl.txt\n"
      "there.\n"
      "\n"
      "Keys while it runs:\n";
  if (first) {
    text +=
        "  Ctrl+C  stops the run (*Break*)\n"
        "  Ctrl+Z  pauses until the next key\n"
        "  Ctrl+\\  switches the printer echo when /dev/lp0 can be written\n";
  } else {
    text +=
        "  Ctrl+C  stops the run at its next text on the screen\n"
        "  Ctrl+Z  the shell's job control; fg goes on\n";
  }
  text +=
      "\n"
      "Many puzzles, as plain text (no screen, neither of those files):\n"
      "  --solve        one answer line per puzzle of FILE... or standard input\n"
      "  --count[=N]    --solve, with the fillings counted up to N (default 2)\n"
      "  --generate N   N puzzles with one filling each, minimal, one per line\n"
      "  --seed S       with --generate: the same S gives the same puzzles\n"
      "  --symmetric    with --generate: givens symmetric under a half turn\n"
      "  --jobs N       threads that search (default: the processors the run may use)\n"
      "  --quiet        no progress line on standard error\n"
      "  --help         this text\n"
      "  --version      the program's name and version\n"
      "Puzzles are read as lines of 81 cells or grids of nine rows of nine, with\n"
      "1-9 for a given and 0 . - * _ for an empty cell. An answer is the first\n"
      "filling in reading order as 81 digits, or none; a count of 1 means unique.\n"
      "\n"
      "Exit status: 0 normal end, with or without a solution; 1 failure or a bad\n"
      "puzzle; 2 usage error; 130 stopped by Ctrl+C.\n"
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
    // Through unsigned char, bytes from 0x80 up, as in UTF-8 names, stay as they are; as signed
    // char they would be negative and count as less than 0x20. A newline does become '?', which
    // keeps the message on one line.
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

// A usage error: one line on standard error, status 2.
int usageError(Profile profile, const std::string& what) {
  const std::string name = profileName(profile);
  writeAll(STDERR_FILENO,
           name + ": " + printable(what) + " (" + name + " --help lists the options)\n");
  return kExitUsage;
}

// A whole number from `least` to `most`, written in decimal digits alone.
std::optional<std::uint64_t> wholeNumber(const std::string& text, std::uint64_t least,
                                         std::uint64_t most) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  // For an unsigned type from_chars takes no sign, blank or prefix, so "-1" and "+5" fail at the
  // first character. "12x" stops before the end, and 2^64 is reported as out of range instead of
  // wrapping; each gives nullopt. Leading zeros pass: "007" is 7.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < least || value > most) {
    return std::nullopt;
  }
  return value;
}

// Values are read as text and checked here, so that a bad one is named with
// what the option takes.
struct NumberOption {
  const char* name;
  // CLI11 writes here through a reference during the parse, so the object must stay in place until
  // then.
  std::string text;
  std::uint64_t least;
  std::uint64_t most;
  const char* takes;
  // Belongs to the CLI::App and is null until the option is registered: given() may be called only
  // after that and while the app lives.
  CLI::Option* option = nullptr;

  bool given() const { return option->count() > 0; }
  std::string fault() const { return std::string(name) + ": '" + text + "' is not " + takes; }
};

// CLI11's words for the two faults it finds itself, said as the others are.
std::string parseFault(const std::string& what) {
  // Both tests hang on the wording of CLI11's messages. Here the name stands before the phrase
  // without its dashes: "quiet was given a disallowed flag override" becomes "--quiet takes no
  // value".
  const std::size_t override = what.find(" was given a disallowed flag override");
  if (override != std::string::npos) {
    return "--" + what.substr(0, override) + " takes no value";
  }
  const std::size_t colon = what.find(':');
  // "--seed: 1 required TEXT missing" is cut at the colon and becomes "--seed needs a value". Text
  // that matches neither form goes out unchanged.
  if (what.starts_with("--") && colon != std::string::npos &&
      what.find(" required ") != std::string::npos && what.ends_with(" missing")) {
    return what.substr(0, colon) + " needs a value";
  }
  return what;
}

}  // namespace

CommandLine readCommandLine(Profile profile, int argc, const char* const* argv) {
  CommandLine line;
  CLI::App app;
  // Removes CLI11's own help flag, which would end the parse by an exception; --help is then an
  // ordinary flag, answered after the checks below.
  app.set_help_flag();
  app.allow_extras();
  bool help = false, version = false, solve = false, symmetric = false, quiet = false;
  std::vector<std::string> files;
  // A bare --count gets the text "2" from the {2} in its registration below, and passes the same
  // range check as a written value.
  NumberOption count{"--count", "", 1, UINT64_MAX, "a whole number from 1 up"};
  NumberOption generate{"--generate", "", 0, UINT64_MAX, "a whole number of puzzles"};
  NumberOption seed{"--seed", "", 0, UINT64_MAX, "a whole number from 0 to 2^64-1"};
  NumberOption jobs{"--jobs", "", 1, kMostJobs, "a whole number from 1 to 1024"};
  const auto flag = [&app](const char* name, bool& value) {
    return app.add_flag(name, value)->disable_flag_override();
  };
  flag("--help", help);
  flag("--version", version);
  flag("--solve", solve);
  flag("--symmetric", symmetric);
  flag("--quiet", quiet);
  // --count takes its value only as --count=N: a FILE after it stays a FILE.
  count.option =
      app.add_flag("--count{2}", count.text)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // The last of repeated options wins: --seed 1 --seed 2 leaves the text "2".
  for (NumberOption* option : {&generate, &seed, &jobs}) {
    option->option = app.add_option(option->name, option->text)
                         ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  app.add_option("FILE", files);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    line.answered = usageError(profile, parseFault(error.what()));
    return line;
  }
  for (const std::string& extra : app.remaining()) {
    if (extra != "--") {
      const bool option = extra.size() > 1 && extra[0] == '-';
      line.answered = usageError(
          profile, std::string(option ? "unknown option '" : "unknown argument '") + extra + "'");
      return line;
    }
  }
  // Faults are looked for in this order, not the order typed. Passing here is what lets the
  // requests below dereference wholeNumber's result, so the bounds they repeat must stay those
  // given above.
  for (const NumberOption* option : {&count, &generate, &seed, &jobs}) {
    if (option->given() && !wholeNumber(option->text, option->least, option->most)) {
      line.answered = usageError(profile, option->fault());
      return line;
    }
  }
  const bool generating = generate.given();
  // --count alone asks for the answers with their counts.
  if (count.given() && !generating) {
    solve = true;
  }
  const auto needs = [&](bool given, const char* name, bool mode, const char* modes) {
    if (given && !mode && !line.answered) {
      line.answered = usageError(profile, std::string(name) + " goes with " + modes);
    }
  };
  if (solve && generating) {
    line.answered = usageError(profile, "--solve and --generate do not go together");
  }
  if (!solve && !files.empty() && !line.answered) {
    line.answered = usageError(profile, "unknown argument '" + files.front() + "'");
  }
  needs(count.given(), "--count", solve, "--solve");
  needs(seed.given(), "--seed", generating, "--generate");
  needs(symmetric, "--symmetric", generating, "--generate");
  needs(jobs.given(), "--jobs", solve || generating, "--solve or --generate");
  needs(quiet, "--quiet", solve || generating, "--solve or --generate");
  // Help and version wait for the checks: --help --quiet is a usage error, while --help --solve
  // prints the help.
  if (line.answered) {
    return line;
  }
  if (help) {
    line.answered = answer(profile, helpText(profile));
    return line;
  }
  if (version) {
    line.answered = answer(profile, versionText(profile));
    return line;
  }
  const unsigned threads = jobs.given()
                               ? static_cast<unsigned>(*wholeNumber(jobs.text, 1, kMostJobs))
                               : batch::availableProcessors();
  if (solve) {
    batch::SolveRequest request;
    request.files = std::move(files);
    // 0 is free to mean no count because --count itself starts at 1.
    request.countLimit = count.given() ? *wholeNumber(count.text, 1, UINT64_MAX) : 0;
    request.jobs = threads;
    request.quiet = quiet;
    line.solve = std::move(request);
  } else if (generating) {
    batch::GenerateRequest request;
    request.count = *wholeNumber(generate.text, 0, UINT64_MAX);
    if (seed.given()) {
      request.seed = *wholeNumber(seed.text, 0, UINT64_MAX);
    } else {
      std::random_device device;
      // The device gives 32 bits a call, so two calls fill the seed. The cast comes before the
      // shift because shifting a 32-bit value by 32 is undefined.
      request.seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }
    request.symmetric = symmetric;
    request.jobs = threads;
    request.quiet = quiet;
    line.generate = request;
  }
  return line;
}

}  // namespace sudoku
