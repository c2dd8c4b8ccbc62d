// Whole batch runs of both executables: the field's input forms and the
// faults that stand in for a puzzle, files that cannot be read, the order of
// the answers at any number of jobs, streaming, refused and closed output,
// the progress line on a real terminal, and generated puzzles.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "sudoku/engine.h"
#include "tests/case_table.h"
#include "tests/child_process.h"
#include "tests/executables.h"
#include "tests/independent_search.h"
#include "tests/pty_run.h"
#include "tests/puzzle_generators.h"
#include "tests/session_harness.h"

namespace sudoku::test {
namespace {

using namespace std::chrono_literals;

// A puzzle with one filling, in the one-line form, its rows, and its filling.
const std::string kPuzzle =
    "4...3.......6..8..........1....5..9..8....6...7.2........1.27..5.3....4.9........";
const std::vector<std::string> kRows = {"4...3....", "...6..8..", "........1",
                                        "....5..9.", ".8....6..", ".7.2.....",
                                        "...1.27..", "5.3....4.", "9........"};
const std::string kFilling =
    "468931527751624839392578461134756298289413675675289314846192753513867942927345186";

std::string replaced(std::string text, char from, const std::string& to) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i] == from ? std::string(1, to[i % to.size()]) : std::string(1, text[i]);
  }
  return out;
}

// The rows as a grid, each row written by `row` and ended by `end`.
template <class Row>
std::string gridOf(Row row, const std::string& end = "\n") {
  std::string text;
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    text += row(kRows[i], i) + end;
  }
  return text;
}

std::string plainRow(const std::string& row, std::size_t) {
  return row;
}

// qqwing's readable form: " 4 . . | . 3 . | . . ." with a rule under rows 3 and 6.
std::string readableRow(const std::string& row, std::size_t index) {
  std::string text;
  for (std::size_t i = 0; i < 9; ++i) {
    text += std::string(" ") + row[i] + (i == 2 || i == 5 ? " |" : "");
  }
  return text + (index == 2 || index == 5 ? "\n-------|-------|-------" : "");
}

// "| 4 . . | . 3 . | . . . |" in a frame of "+-------+-------+-------+".
std::string boxedRow(const std::string& row, std::size_t index) {
  std::string text = index % 3 == 0 ? "+-------+-------+-------+\n" : "";
  text += "|";
  for (std::size_t i = 0; i < 9; ++i) {
    text += std::string(" ") + row[i] + (i % 3 == 2 ? " |" : "");
  }
  return text + (index == 8 ? "\n+-------+-------+-------+" : "");
}

std::string spacedRow(const std::string& row, std::size_t) {
  std::string text;
  for (const char c : row) {
    text += std::string(1, c) + " ";
  }
  return text;
}

struct FormCase {
  const char* what;
  std::string input;
  std::string out;
  std::string err;  // NAME stands for the executable's name
  int status;
  std::vector<std::string> arguments = {"--solve"};
};

// Eight given 1 to 8 in row 1 and a 9 below its empty first cell: no filling,
// though no given repeats.
const std::string kNoFilling =
    ".12345678"
    "9" +
    std::string(71, '.');
const std::string kRepeatedGiven = "11" + std::string(79, '.');

std::vector<FormCase> formCases() {
  const std::string f = kFilling + "\n";
  return {
      {"dots", kPuzzle + "\n", f, "", 0},
      {"zeros", replaced(kPuzzle, '.', "0") + "\n", f, "", 0},
      {"every empty mark", replaced(kPuzzle, '.', "0.-*_") + "\n", f, "", 0},
      {"CR LF", kPuzzle + "\r\n", f, "", 0},
      {"no final line end", kPuzzle, f, "", 0},
      {"a name after a blank", kPuzzle + " top1465 #1\n", f, "", 0},
      {"a rating after a tab", kPuzzle + "\t9.5\n", f, "", 0},
      {"tdoku's count and solution", kPuzzle + ":1:" + kFilling + "\n", f, "", 0},
      {"comments, empty and blank lines", "# a set\n\n" + kPuzzle + "\n  \t\n#\n", f, "", 0},
      {"a line of cells with blanks", spacedRow(kPuzzle, 0) + "\n", f, "", 0},
      {"a compact grid", gridOf(plainRow), f, "", 0},
      {"a compact grid, CR LF", gridOf(plainRow, "\r\n"), f, "", 0},
      {"qqwing's readable grid", gridOf(readableRow) + "\n", f, "", 0},
      {"a boxed grid", gridOf(boxedRow), f, "", 0},
      {"a grid with blanks", gridOf(spacedRow), f, "", 0},
      {"two grids and a line", gridOf(plainRow) + "\n" + gridOf(readableRow) + kPuzzle + "\n",
       f + f + f, "", 0},
      {"a rule of dashes inside a grid", gridOf([](const std::string& row, std::size_t i) {
         return i == 3 ? "---------------------\n" + row : row;
       }),
       f, "", 0},
      {"a grid, then a line that is no puzzle", gridOf(plainRow) + kPuzzle.substr(0, 80) + "\n",
       f + "error\n", "NAME: -:10: 80 cells: a puzzle line has 81, a grid row 9\n", 1},
      {"a repeated given has no filling", kRepeatedGiven + "\n", "none\n", "", 0},
      {"no filling", kNoFilling + "\n", "none\n", "", 0},
      // Counting.
      {"count: unique", kPuzzle + "\n", kFilling + " 1\n", "", 0, {"--solve", "--count"}},
      {"count alone: none", kNoFilling + "\n", "none 0\n", "", 0, {"--count"}},
      {"count up to 5",
       std::string(81, '.') + "\n",
       "123456789456789123789123456214365897365897214897214365531642978642978531978531642 5\n",
       "",
       0,
       {"--solve", "--count=5"}},
      // What is no puzzle: a message and a marker line in its place.
      {"80 cells", kPuzzle.substr(0, 80) + "\n" + kPuzzle + "\n", "error\n" + f,
       "NAME: -:1: 80 cells: a puzzle line has 81, a grid row 9\n", 1},
      {"a letter at column 12", kPuzzle.substr(0, 11) + "x" + kPuzzle.substr(12) + "\n", "error\n",
       "NAME: -:1: column 12: 'x' is not a cell\n", 1},
      {"a control byte", "4.\x01" + kPuzzle.substr(3) + "\n", "error\n",
       "NAME: -:1: column 3: byte 0x01 is not a cell\n", 1},
      {"82 cells", kPuzzle + ".\n", "error\n",
       "NAME: -:1: 82 cells: a puzzle line has 81, a grid row 9\n", 1},
      {"a tenth row", gridOf(plainRow) + kRows[0] + "\n" + kRows[1] + "\n\n" + kPuzzle + "\n",
       "error\n" + f, "NAME: -:10: a tenth row: a grid has 9\n", 1},
      {"a short grid", "\n" + kRows[0] + "\n" + kRows[1] + "\n\n" + kPuzzle + "\n", "error\n" + f,
       "NAME: -:2: a grid of 2 rows: a grid has 9\n", 1},
      {"a short grid ended by a puzzle line", kRows[0] + "\n" + kPuzzle + "\n", "error\n" + f,
       "NAME: -:1: a grid of 1 row: a grid has 9\n", 1},
      {"a bad row in a grid",
       gridOf([](const std::string& row, std::size_t i) { return i == 3 ? row.substr(1) : row; }) +
           "\n" + kPuzzle + "\n",
       "error\n" + f, "NAME: -:4: 8 cells: a puzzle line has 81, a grid row 9\n", 1},
      {"a bad line between puzzles", kPuzzle + "\nnot a puzzle\n" + kPuzzle + "\n",
       f + "error\n" + f, "NAME: -:2: column 1: 'n' is not a cell\n", 1},
      {"a line longer than the reader keeps", std::string(300000, '.') + "\n" + kPuzzle + "\n",
       "error\n" + f, "NAME: -:1: a line of 300000 characters is not a puzzle\n", 1},
      {"a long line of blanks", std::string(300000, ' ') + "\n" + kPuzzle + "\n", "error\n" + f,
       "NAME: -:1: a line of 300000 characters is not a puzzle\n", 1},
      {"count: a fault stays a marker",
       "x\n",
       "error\n",
       "NAME: -:1: column 1: 'x' is not a cell\n",
       1,
       {"--solve", "--count"}},
  };
}

std::string named(std::string text, const std::string& name) {
  for (std::size_t at = 0; (at = text.find("NAME", at)) != std::string::npos;) {
    text.replace(at, 4, name);
  }
  return text;
}

TEST(BatchSolve, ReadsTheFieldsFormsAndMarksWhatIsNoPuzzle) {
  for (const Exe& exe : kBoth) {
    SCOPED_TRACE(exe.name);
    forEachCase(formCases(), [&](const FormCase& c) {
      for (const char* jobs : {"1", "3"}) {
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--jobs");
        arguments.push_back(jobs);
        const ChildResult run = runChild(exe.path, arguments, c.input);
        EXPECT_EQ(run.out, c.out) << "--jobs " << jobs;
        EXPECT_EQ(run.err, named(c.err, exe.name)) << "--jobs " << jobs;
        EXPECT_EQ(run.exitStatus, c.status) << "--jobs " << jobs;
      }
    });
  }
}

TEST(BatchSolve, NamesFilesThatCannotBeReadAndGoesOn) {
  ScratchDir dir;
  dir.write("a.txt", kPuzzle + "\n");
  dir.write("b.txt", "# b\n" + kNoFilling + "\nbad\n");
  std::filesystem::create_directory(dir.path() / "folder");
  for (const Exe& exe : kBoth) {
    SCOPED_TRACE(exe.name);
    const ChildResult run =
        runChild(exe.path, {"--solve", "a.txt", "missing.txt", "-", "folder", "b.txt"},
                 kRepeatedGiven + "\n", dir.path().string());
    EXPECT_EQ(run.out, kFilling + "\nnone\nnone\nerror\n");
    EXPECT_EQ(run.err, named("NAME: missing.txt: No such file or directory\n"
                             "NAME: folder: Is a directory\n"
                             "NAME: b.txt:3: column 1: 'b' is not a cell\n",
                             exe.name));
    EXPECT_EQ(run.exitStatus, 1);
  }
}

std::string lineOf(const engine::Grid& cells, char empty) {
  std::string text;
  for (const std::uint8_t value : cells) {
    text += value == 0 ? empty : static_cast<char>('0' + value);
  }
  return text;
}

engine::Grid gridOfGivens(const Givens& givens) {
  engine::Grid cells{};
  for (int i = 0; i < 81; ++i) {
    cells[i] = static_cast<std::uint8_t>(givens[i + 1]);
  }
  return cells;
}

// Puzzles of every speed, with some faults among them, the answers the
// engine gives one by one, and the faults' messages for a file named NAME.
struct Batch {
  std::string input;
  std::string answers;
  std::string messages;
};

Batch mixedBatch() {
  Batch batch;
  int index = 0, line = 0;
  const auto add = [&](const std::vector<Givens>& puzzles) {
    for (const Givens& givens : puzzles) {
      const engine::Grid cells = gridOfGivens(givens);
      batch.input += lineOf(cells, '.') + "\n";
      ++line;
      const engine::Answer answer = engine::firstFilling(cells);
      batch.answers += answer.outcome == engine::Outcome::found ? lineOf(answer.filling, '?')
                                                                : std::string("none");
      batch.answers += "\n";
      if (++index % 997 == 0) {
        batch.input += "a fault\n";
        batch.answers += "error\n";
        batch.messages +=
            "sudoku: NAME:" + std::to_string(++line) + ": column 1: 'a' is not a cell\n";
      }
    }
  };
  add(cutPuzzles(26, 3000, 22));
  add(distinctSparsePuzzles(26, 2000));
  add(cutPuzzles(27, 3000, 30));
  return batch;
}

TEST(BatchSolve, KeepsTheInputsOrderAtAnyNumberOfJobs) {
  ScratchDir dir;
  const Batch batch = mixedBatch();
  dir.write("mixed.txt", batch.input);
  for (const char* jobs : {"1", "2", "8", "64"}) {
    const ChildResult run =
        runChild(SUDOKU_EXE, {"--solve", "--jobs", jobs, "mixed.txt"}, "", dir.path().string());
    EXPECT_EQ(run.exitStatus, 1) << jobs;
    EXPECT_TRUE(run.out == batch.answers) << "--jobs " << jobs << ": the answers differ";
    EXPECT_EQ(run.err, named(batch.messages, "mixed.txt")) << "--jobs " << jobs;
  }
  // The same through a pipe, where the reader hands on chunks as they come.
  const ChildResult piped = runChild(SUDOKU_EXE, {"--solve", "--jobs", "8"}, batch.input);
  EXPECT_TRUE(piped.out == batch.answers) << "piped: the answers differ";
  EXPECT_EQ(piped.err, named(batch.messages, "-"));
}

TEST(BatchSolve, AnswersBeforeTheInputEnds) {
  for (const char* jobs : {"1", "4"}) {
    InteractiveChild run(SUDOKU_EXE, {"--solve", "--jobs", jobs});
    run.write(kPuzzle + "\n");
    EXPECT_EQ(run.readLines(1, 10s), kFilling + "\n") << "--jobs " << jobs;
    run.write(gridOf(plainRow));
    run.write("\n");
    EXPECT_EQ(run.readLines(2, 10s), kFilling + "\n" + kFilling + "\n") << "--jobs " << jobs;
    EXPECT_EQ(run.finish(), 0);
  }
}

std::string repeated(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += line;
  }
  return text;
}

TEST(BatchSolve, ARefusedOutputFailsAndAClosedPipeEndsQuietly) {
  ScratchDir dir;
  // Many lines, so that the output outlasts any pipe's buffer.
  dir.write("many.txt", repeated(kPuzzle + "\n", 20000));
  for (const Exe& exe : kBoth) {
    SCOPED_TRACE(exe.name);
    for (const char* jobs : {"1", "4"}) {
      const std::string run = std::string("'") + exe.path + "' --solve --jobs " + jobs;
      const ChildResult full =
          runChild("/bin/sh", {"-c", run + " many.txt >/dev/full"}, "", dir.path().string());
      EXPECT_EQ(full.exitStatus, 1) << jobs;
      EXPECT_EQ(full.err, named("NAME: standard output: No space left on device\n", exe.name));
      // `| head`: with SIGPIPE as usual the run ends by it; with SIGPIPE
      // ignored, by the refused write. Quietly both ways.
      for (const char* pipe : {"", "trap '' PIPE; "}) {
        const ChildResult head =
            runChild("/bin/bash",
                     {"-c", std::string(pipe) + run + " many.txt 2>err.txt | head -n 2; " +
                                "echo \"status=${PIPESTATUS[0]}\"; cat err.txt"},
                     "", dir.path().string());
        EXPECT_EQ(head.out,
                  kFilling + "\n" + kFilling + "\n" + (*pipe != 0 ? "status=0\n" : "status=141\n"))
            << jobs << " " << pipe;
        EXPECT_EQ(head.err, "");
      }
    }
  }
}

// Under a limit on processes the system gives fewer threads than --jobs
// asks, or none: the run goes on with those it has, on its own thread at
// the least. The limit holds for a user other than root; the executable is
// copied where that user may run it.
TEST(BatchSolve, GoesOnWithTheThreadsTheSystemGives) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to run as another user";
  }
  ScratchDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  const std::filesystem::path exe = dir.path() / "sudoku";
  std::filesystem::copy_file(SUDOKU_EXE, exe);
  std::filesystem::permissions(exe, std::filesystem::perms::owner_all |
                                        std::filesystem::perms::others_read |
                                        std::filesystem::perms::others_exec);
  const std::string input = repeated(kPuzzle + "\n", 2000);
  for (const rlim_t processes : {1, 2, 3, 5}) {
    const ChildResult run = runChild(exe.string(), {"--solve", "--jobs", "8"}, input, "", [=] {
      const rlimit limit{processes, processes};
      // The sanitizers' leak check needs a thread of its own at the end.
      ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::setrlimit(RLIMIT_NPROC, &limit) != 0) {
        ::_exit(125);
      }
    });
    EXPECT_EQ(run.exitStatus, 0) << processes << " processes";
    EXPECT_TRUE(run.out == repeated(kFilling + "\n", 2000)) << processes << " processes";
    EXPECT_EQ(run.err, "") << processes << " processes";
  }
}

TEST(BatchSolve, LeavesTheOrdinaryRunsFilesAlone) {
  ScratchDir dir;
  ::mkfifo((dir.path() / "sudotest.txt").c_str(), 0600);
  dir.write("sudoopl.txt", "old\r\n");
  const ChildResult run = runChild(SUDOKU_EXE, {"--solve"}, kPuzzle + "\n", dir.path().string());
  EXPECT_EQ(run.out, kFilling + "\n");
  EXPECT_EQ(dir.read("sudoopl.txt"), "old\r\n");
  struct stat puzzle {};
  ASSERT_EQ(::stat((dir.path() / "sudotest.txt").c_str(), &puzzle), 0);
  EXPECT_TRUE(S_ISFIFO(puzzle.st_mode));
}

// A run fed slowly by the shell on a real terminal: the progress line shows on
// standard error after a second and is gone at the end, no escape sequence
// and no change of the terminal's modes on the way.
TEST(BatchSolve, ShowsProgressOnATerminalAndRemovesIt) {
  ScratchDir dir;
  std::filesystem::create_symlink(SUDOKU_EXE, dir.path() / "sudoku");
  ShellSession shell(dir);
  ASSERT_TRUE(shell.started());
  const termios before = shell.modes();
  const std::string feed = "i=0; while [ $i -lt 40 ]; do echo '" + kPuzzle +
                           "'; sleep 0.05; i=$((i+1)); done | ./sudoku --solve";
  struct Variant {
    const char* what;
    std::string command;
    bool progress;
  };
  const Variant variants[] = {
      {"in the foreground", feed + " >out.txt; echo \"EXIT=$?\"", true},
      {"--quiet", feed + " --quiet >out.txt; echo \"EXIT=$?\"", false},
      // A background job leaves the shell's line alone.
      {"in the background", feed + " >out.txt & wait $!; echo \"EXIT=$?\"", false},
      // Answers on the terminal are the progress; a line between them would
      // break theirs.
      {"answers through a pipe", feed + " | cat >out.txt; echo \"EXIT=$?\"", true},
      {"answers on the terminal", feed + "; echo \"EXIT=$?\"", false},
  };
  for (const Variant& variant : variants) {
    SCOPED_TRACE(variant.what);
    const std::size_t from = shell.output().size();
    ASSERT_TRUE(shell.runCommand(variant.command));
    EXPECT_TRUE(shell.terminal().shows("EXIT=0"));
    const std::string shown = shell.output().substr(from);
    if (variant.progress) {
      EXPECT_NE(shown.find("sudoku: "), std::string::npos) << "no progress line";
      EXPECT_NE(shown.find(" puzzles, "), std::string::npos) << "no progress line";
    } else {
      EXPECT_EQ(shown.find(" puzzles"), std::string::npos) << "a progress line";
    }
    EXPECT_EQ(shown.find('\x1b'), std::string::npos);
    EXPECT_FALSE(shell.terminal().shows(" puzzles")) << "the progress line stayed";
    if (variant.command.find("out.txt") != std::string::npos) {
      EXPECT_EQ(dir.read("out.txt"), repeated(kFilling + "\n", 40));
    } else {
      EXPECT_TRUE(shell.terminal().shows(kFilling.substr(0, 40)));
    }
    dir.write("out.txt", "");
  }
  EXPECT_TRUE(sameModes(shell.modes(), before));
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The batch's answers as the field's tools would be checked: against
// searches written apart from the engine, the first filling by a plain
// search in reading order and the count by a plain count, on puzzles with
// one filling, with several and with none.
TEST(BatchSolve, AnswersAsSearchesWrittenApartFromTheEngine) {
  std::vector<Givens> puzzles = cutPuzzles(41, 150, 34);
  for (const Givens& givens : cutPuzzles(42, 100, 26)) {
    puzzles.push_back(givens);
  }
  std::string input;
  std::string expected;
  for (std::size_t i = 0; i < puzzles.size(); ++i) {
    Givens givens = puzzles[i];
    // Every tenth puzzle loses its fillings: the first two cells of row 1
    // are left 1 and 2, which the two below them in box 1 hold.
    if (i % 10 == 9) {
      givens[1] = 0;
      givens[2] = 0;
      for (int p = 3; p <= 9; ++p) {
        givens[p] = static_cast<float>(p);
      }
      givens[10] = 1;
      givens[11] = 2;
    }
    input += lineOf(gridOfGivens(givens), '.') + "\n";
    const PlainCount count = countFillingsPlainly(givens, 3, 100'000'000);
    ASSERT_TRUE(count.finished);
    if (count.fillings == 0) {
      expected += "none 0\n";
      continue;
    }
    const PlainFirst first = firstFillingPlainly(givens, 2'000'000'000);
    ASSERT_TRUE(first.finished && first.found);
    std::string digits;
    for (int p = 1; p <= 81; ++p) {
      digits += static_cast<char>('0' + static_cast<int>(first.filling[p]));
    }
    expected += digits + " " + std::to_string(count.fillings) + "\n";
  }
  ScratchDir dir;
  dir.write("puzzles.txt", input);
  const ChildResult run =
      runChild(SUDOKU_EXE, {"--solve", "--count=3", "puzzles.txt"}, "", dir.path().string());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> got = linesOf(run.out);
  const std::vector<std::string> want = linesOf(expected);
  ASSERT_EQ(got.size(), want.size());
  int none = 0;
  int several = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i], want[i]) << "puzzle " << i + 1;
    none += want[i] == "none 0";
    several += want[i].ends_with(" 3") || want[i].ends_with(" 2");
  }
  // The set holds each kind of answer.
  EXPECT_GT(none, 0);
  EXPECT_GT(several, 0);
}

engine::Grid cellsOfLine(const std::string& line) {
  engine::Grid cells{};
  for (int i = 0; i < 81; ++i) {
    cells[i] = line[i] == '.' ? 0 : static_cast<std::uint8_t>(line[i] - '0');
  }
  return cells;
}

// The same seed gives the same puzzles at any number of jobs; each is in the
// one-line form, has one filling and no given to spare (counted here by the
// engine, apart from the generator), and --symmetric makes them symmetric
// under a half turn.
TEST(BatchGenerate, TheSameSeedGivesTheSameUniqueMinimalPuzzles) {
  for (const bool symmetric : {false, true}) {
    SCOPED_TRACE(symmetric ? "symmetric" : "any");
    std::vector<std::string> arguments = {"--generate", "24", "--seed", "2027"};
    if (symmetric) {
      arguments.push_back("--symmetric");
    }
    const auto withJobs = [&](const char* jobs) {
      std::vector<std::string> all = arguments;
      all.push_back("--jobs");
      all.push_back(jobs);
      return all;
    };
    const ChildResult one = runChild(SUDOKU_EXE, withJobs("1"));
    const ChildResult six = runChild(SUDOKU_EXE, withJobs("6"));
    const ChildResult second = runChild(SUDOKU2_EXE, withJobs("3"));
    EXPECT_EQ(one.exitStatus, 0);
    EXPECT_EQ(one.err, "");
    EXPECT_EQ(one.out, six.out);
    EXPECT_EQ(one.out, second.out);
    const std::vector<std::string> lines = linesOf(one.out);
    ASSERT_EQ(lines.size(), 24u);
    for (const std::string& line : lines) {
      ASSERT_EQ(line.size(), 81u) << line;
      ASSERT_EQ(line.find_first_not_of(".123456789"), std::string::npos) << line;
      const engine::Grid cells = cellsOfLine(line);
      EXPECT_EQ(engine::countFillings(cells, 2), 1u) << line;
      for (int i = 0; i < 81; ++i) {
        if (cells[i] != 0) {
          engine::Grid opened = cells;
          opened[i] = 0;
          EXPECT_EQ(engine::countFillings(opened, 2), 2u) << line << ": given " << i << " spare";
        }
        if (symmetric) {
          EXPECT_EQ(cells[i] != 0, cells[80 - i] != 0) << line << ": cell " << i;
        }
      }
    }
    // Checked by the batch's own count as well, as a user would.
    const ChildResult counted = runChild(SUDOKU_EXE, {"--solve", "--count"}, one.out);
    for (const std::string& answer : linesOf(counted.out)) {
      EXPECT_TRUE(answer.ends_with(" 1")) << answer;
    }
    // Another seed, other puzzles.
    arguments[3] = "2028";
    EXPECT_NE(runChild(SUDOKU_EXE, withJobs("2")).out, one.out);
  }
}

// The answers for a generated file are the same at one job and at eight.
TEST(BatchSolve, TheSameAnswersForAGeneratedFileAtOneAndEightJobs) {
  const ChildResult made = runChild(SUDOKU_EXE, {"--generate", "300", "--seed", "7"});
  ASSERT_EQ(made.exitStatus, 0);
  const ChildResult one = runChild(SUDOKU_EXE, {"--solve", "--count", "--jobs", "1"}, made.out);
  const ChildResult eight = runChild(SUDOKU_EXE, {"--solve", "--count", "--jobs", "8"}, made.out);
  EXPECT_EQ(linesOf(one.out).size(), 300u);
  EXPECT_EQ(one.out, eight.out);
  EXPECT_EQ(one.exitStatus, 0);
}

}  // namespace
}  // namespace sudoku::test
