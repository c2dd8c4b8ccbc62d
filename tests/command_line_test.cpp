// The command line, typed at an interactive shell: --help and --version
// answer on standard output, an unknown argument or a bad value is a usage
// error, and none of them reads the puzzle, touches the solution file or the
// terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/case_table.h"
#include "tests/executables.h"
#include "tests/pty_run.h"
#include "tests/session_harness.h"

namespace sudoku::test {
namespace {

// A case passes when the exit status, the first line and the chosen stream all match and the other
// stream stays empty.
struct OptionCase {
  // Pasted into the command unquoted, so the shell expands it first: '' reaches the program as one
  // empty argument.
  const char* arguments;  // as typed at the shell
  int status;
  // The first line of standard output, or of standard error when it has
  // nothing; NAME stands for the executable's name.
  const char* firstLine;
  // Picks the file that firstLine is compared with. When true, that one line has to be the whole
  // of standard error.
  bool toStandardError;
};

// A macro, so that it joins the literal before it at compile time. It brings a second NAME into
// each message.
#define SEE " (NAME --help lists the options)"
// Several rows sit just past a bound: 1025 is one above the most jobs, and 18446744073709551616 is
// 2^64, one above the greatest seed. In the escape row the doubled backslash leaves \033 for the
// shell's printf, which makes a real ESC byte; the message has to show it as '?'.
const OptionCase kCases[] = {
    {"--help", 0, "Usage: NAME [--help | --version]", false},
    {"--version", 0, "NAME " SUDOKU_VERSION, false},
    {"--version --help", 0, "Usage: NAME [--help | --version]", false},
    {"--solve --help", 0, "Usage: NAME [--help | --version]", false},
    {"-x", 2, "NAME: unknown option '-x'" SEE, true},
    {"--so", 2, "NAME: unknown option '--so'" SEE, true},
    {"--help extra", 2, "NAME: unknown argument 'extra'" SEE, true},
    {"''", 2, "NAME: unknown argument ''" SEE, true},
    {"\"$(printf 'a\\033[2Jb')\"", 2, "NAME: unknown argument 'a?[2Jb'" SEE, true},
    // The batch options' values and companions.
    {"--solve --jobs 0", 2, "NAME: --jobs: '0' is not a whole number from 1 to 1024" SEE, true},
    {"--solve --jobs 1025", 2, "NAME: --jobs: '1025' is not a whole number from 1 to 1024" SEE,
     true},
    {"--generate 3 --jobs x", 2, "NAME: --jobs: 'x' is not a whole number from 1 to 1024" SEE,
     true},
    {"--solve --jobs", 2, "NAME: --jobs needs a value" SEE, true},
    {"--solve --count=0", 2, "NAME: --count: '0' is not a whole number from 1 up" SEE, true},
    {"--solve --count=2x", 2, "NAME: --count: '2x' is not a whole number from 1 up" SEE, true},
    {"--solve=yes", 2, "NAME: --solve takes no value" SEE, true},
    {"--generate -1", 2, "NAME: --generate: '-1' is not a whole number of puzzles" SEE, true},
    {"--generate", 2, "NAME: --generate needs a value" SEE, true},
    {"--generate 2 --seed 18446744073709551616", 2,
     "NAME: --seed: '18446744073709551616' is not a whole number from 0 to 2^64-1" SEE, true},
    {"--generate 1 --count", 2, "NAME: --count goes with --solve" SEE, true},
    {"--count=x", 2, "NAME: --count: 'x' is not a whole number from 1 up" SEE, true},
    {"--seed 1", 2, "NAME: --seed goes with --generate" SEE, true},
    {"--solve --symmetric", 2, "NAME: --symmetric goes with --generate" SEE, true},
    {"--jobs 2", 2, "NAME: --jobs goes with --solve or --generate" SEE, true},
    {"--quiet", 2, "NAME: --quiet goes with --solve or --generate" SEE, true},
    {"--solve --generate 1", 2, "NAME: --solve and --generate do not go together" SEE, true},
    {"puzzles.txt", 2, "NAME: unknown argument 'puzzles.txt'" SEE, true},
};
#undef SEE

// Works on its own copy of the text, so the table's literals stay as they are.
std::string named(std::string text, const std::string& name) {
  // The search resumes where the name was just put in, so `name` must not contain NAME itself, or
  // the loop would not end.
  for (std::size_t at = 0; (at = text.find("NAME", at)) != std::string::npos;) {
    text.replace(at, 4, name);
  }
  return text;
}

// Without a newline, find gives npos and substr returns the whole text; empty text stays empty.
std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// The puzzle file is a FIFO without a writer, where a read would wait for
// ever; the solution file holds old bytes.
void layOut(const ScratchDir& dir, const Exe& exe) {
  ::mkfifo((dir.path() / "sudotest.txt").c_str(), 0600);
  dir.write("sudoopl.txt", "old\r\n");
  // The link lets the shell start the executable as ./name inside the scratch directory.
  std::filesystem::create_symlink(exe.path, dir.path() / exe.name);
}

// One shell serves every case of an executable, so the terminal modes compared near the end cover
// all the commands before.
TEST(CommandLine, OptionsAnswerWithoutARun) {
  for (const Exe& exe : kBoth) {
    ScratchDir dir;
    layOut(dir, exe);
    ShellSession shell(dir);
    ASSERT_TRUE(shell.started());
    const termios before = shell.modes();
    // Numbers the markers, so that a status still on the screen from an earlier case cannot pass
    // for this one: the fifth case waits for EXIT5=2. The echoed command line shows EXIT5=$? and
    // does not match either.
    int index = 0;
    forEachCase(kCases, [&](const OptionCase& c) {
      const std::string what = std::string(exe.name) + " " + c.arguments;
      const std::string status = "EXIT" + std::to_string(++index) + "=";
      // The redirections empty both files first, so each case reads its own output. A failed
      // ASSERT leaves just this call of the lambda.
      ASSERT_TRUE(shell.runCommand(std::string("./") + exe.name + " " + c.arguments +
                                   " >out.txt 2>err.txt; echo \"" + status + "$?\""))
          << what;
      EXPECT_TRUE(shell.terminal().shows(status + std::to_string(c.status))) << what;
      const std::string out = dir.read("out.txt");
      const std::string err = dir.read("err.txt");
      EXPECT_EQ(firstLine(c.toStandardError ? err : out), named(c.firstLine, exe.name)) << what;
      EXPECT_EQ(c.toStandardError ? out : err, "") << what;
      if (c.toStandardError) {
        // The comparison of first lines would miss further lines; comparing all of the text does
        // not.
        EXPECT_EQ(err, named(c.firstLine, exe.name) + "\n") << what << ": one line";
      }
      // Chosen by what was printed, so the --version row and the errors skip the checks of the
      // help text.
      if (firstLine(out).starts_with("Usage")) {
        for (const char* text : {"sudotest.txt", "sudoopl.txt", "Ctrl+C", "Ctrl+Z", "Exit status",
                                 "2 usage error", "130", "man "}) {
          EXPECT_NE(out.find(text), std::string::npos) << what << ": no " << text;
        }
        // Every option, one line each.
        for (const char* text : {"\n  --solve ", "\n  --count[=N] ", "\n  --generate N ",
                                 "\n  --seed S ", "\n  --symmetric ", "\n  --jobs N ",
                                 "\n  --quiet ", "\n  --help ", "\n  --version "}) {
          EXPECT_NE(out.find(text), std::string::npos) << what << ": no " << text;
        }
        // The newline pins the end of the name, so a longer name would not match.
        EXPECT_NE(out.find("man " + std::string(exe.name) + "\n"), std::string::npos) << what;
      }
      EXPECT_EQ(dir.read("sudoopl.txt"), "old\r\n") << what;
    });
    // On the terminal itself: the text and nothing else, the modes untouched.
    const std::size_t from = shell.output().size();
    // Nothing is redirected here, so the program's standard output is the terminal. The marker has
    // no number and cannot match an older EXIT1=0.
    ASSERT_TRUE(shell.runCommand(std::string("./") + exe.name + " --help; echo \"EXIT=$?\""));
    EXPECT_TRUE(shell.terminal().shows("EXIT=0"));
    EXPECT_TRUE(shell.terminal().shows("Full documentation: man " + std::string(exe.name)));
    // ESC [ ? begins the private mode sequences, such as hiding the cursor. The search starts at
    // `from` to pass over the output of earlier commands.
    EXPECT_EQ(shell.output().find("\x1b[?", from), std::string::npos) << exe.name;
    EXPECT_TRUE(sameModes(shell.modes(), before)) << exe.name;
    // A refused answer is named and fails.
    ASSERT_TRUE(shell.runCommand(std::string("./") + exe.name +
                                 " --version >/dev/full 2>err.txt; echo \"FULL=$?\""));
    // Writes to /dev/full fail with ENOSPC, and the status has to be 1, apart from the 2 of a
    // usage error.
    EXPECT_TRUE(shell.terminal().shows("FULL=1")) << exe.name;
    EXPECT_EQ(dir.read("err.txt"),
              std::string(exe.name) + ": standard output: No space left on device\n");
    struct stat puzzle {};
    ASSERT_EQ(::stat((dir.path() / "sudotest.txt").c_str(), &puzzle), 0);
    // Still a FIFO, so no run has put a regular file in its place.
    EXPECT_TRUE(S_ISFIFO(puzzle.st_mode));
    EXPECT_EQ(dir.read("sudoopl.txt"), "old\r\n") << exe.name;
  }
}

}  // namespace
}  // namespace sudoku::test
