// The command line, typed at an interactive shell: --help and --version
// answer on standard output, any other argument is a usage error, and none
// of them reads the puzzle, touches the solution file or the terminal.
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

struct OptionCase {
  const char* arguments;  // as typed at the shell
  int status;
  // The first line of standard output, or of standard error when it has
  // nothing; NAME stands for the executable's name.
  const char* firstLine;
  bool toStandardError;
};

const OptionCase kCases[] = {
    {"--help", 0, "Usage: NAME [--help | --version]", false},
    {"--version", 0, "NAME " SUDOKU_VERSION, false},
    {"--version --help", 0, "Usage: NAME [--help | --version]", false},
    {"-x", 2, "NAME: unknown argument '-x' (usage: NAME [--help | --version])", true},
    {"--help extra", 2, "NAME: unknown argument 'extra' (usage: NAME [--help | --version])", true},
    {"''", 2, "NAME: unknown argument '' (usage: NAME [--help | --version])", true},
    {"\"$(printf 'a\\033[2Jb')\"", 2,
     "NAME: unknown argument 'a?[2Jb' (usage: NAME [--help | --version])", true},
};

std::string named(std::string text, const std::string& name) {
  for (std::size_t at = 0; (at = text.find("NAME", at)) != std::string::npos;) {
    text.replace(at, 4, name);
  }
  return text;
}

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// The puzzle file is a FIFO without a writer, where a read would wait for
// ever; the solution file holds old bytes.
void layOut(const ScratchDir& dir, const Exe& exe) {
  ::mkfifo((dir.path() / "sudotest.txt").c_str(), 0600);
  dir.write("sudoopl.txt", "old\r\n");
  std::filesystem::create_symlink(exe.path, dir.path() / exe.name);
}

TEST(CommandLine, OptionsAnswerWithoutARun) {
  for (const Exe& exe : kBoth) {
    ScratchDir dir;
    layOut(dir, exe);
    ShellSession shell(dir);
    ASSERT_TRUE(shell.started());
    const termios before = shell.modes();
    int index = 0;
    forEachCase(kCases, [&](const OptionCase& c) {
      const std::string what = std::string(exe.name) + " " + c.arguments;
      const std::string status = "EXIT" + std::to_string(++index) + "=";
      ASSERT_TRUE(shell.runCommand(std::string("./") + exe.name + " " + c.arguments +
                                   " >out.txt 2>err.txt; echo \"" + status + "$?\""))
          << what;
      EXPECT_TRUE(shell.terminal().shows(status + std::to_string(c.status))) << what;
      const std::string out = dir.read("out.txt");
      const std::string err = dir.read("err.txt");
      EXPECT_EQ(firstLine(c.toStandardError ? err : out), named(c.firstLine, exe.name)) << what;
      EXPECT_EQ(c.toStandardError ? out : err, "") << what;
      if (c.toStandardError) {
        EXPECT_EQ(err, named(c.firstLine, exe.name) + "\n") << what << ": one line";
      }
      if (firstLine(out).starts_with("Usage")) {
        for (const char* text : {"sudotest.txt", "sudoopl.txt", "Ctrl+C", "Ctrl+Z", "Exit status",
                                 "2 usage error", "130", "man "}) {
          EXPECT_NE(out.find(text), std::string::npos) << what << ": no " << text;
        }
        EXPECT_NE(out.find("man " + std::string(exe.name) + "\n"), std::string::npos) << what;
      }
      EXPECT_EQ(dir.read("sudoopl.txt"), "old\r\n") << what;
    });
    // On the terminal itself: the text and nothing else, the modes untouched.
    const std::size_t from = shell.output().size();
    ASSERT_TRUE(shell.runCommand(std::string("./") + exe.name + " --help; echo \"EXIT=$?\""));
    EXPECT_TRUE(shell.terminal().shows("EXIT=0"));
    EXPECT_TRUE(shell.terminal().shows("Full documentation: man " + std::string(exe.name)));
    EXPECT_EQ(shell.output().find("\x1b[?", from), std::string::npos) << exe.name;
    EXPECT_TRUE(sameModes(shell.modes(), before)) << exe.name;
    // A refused answer is named and fails.
    ASSERT_TRUE(shell.runCommand(std::string("./") + exe.name +
                                 " --version >/dev/full 2>err.txt; echo \"FULL=$?\""));
    EXPECT_TRUE(shell.terminal().shows("FULL=1")) << exe.name;
    EXPECT_EQ(dir.read("err.txt"),
              std::string(exe.name) + ": standard output: No space left on device\n");
    struct stat puzzle {};
    ASSERT_EQ(::stat((dir.path() / "sudotest.txt").c_str(), &puzzle), 0);
    EXPECT_TRUE(S_ISFIFO(puzzle.st_mode));
    EXPECT_EQ(dir.read("sudoopl.txt"), "old\r\n") << exe.name;
  }
}

}  // namespace
}  // namespace sudoku::test
