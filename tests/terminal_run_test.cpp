// Whole runs of the built executables on a terminal: what the terminal shows
// at the end, cell by cell, what the files hold, and that the terminal is left
// usable after every kind of end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/case_table.h"
#include "tests/pty_run.h"
#include "tests/run_fixtures.h"
#include "tests/session_harness.h"
#include "tests/test_puzzles.h"

namespace sudoku::test {
namespace {

// Emulator palette indices of the colours the program uses.
constexpr int kBlack = 0;
constexpr int kLightGrey = 7;
constexpr int kLightRed = 9;  // IBM 12
constexpr int kLightGreen = 10;

// The puzzle's values row by row, as the puzzle view shows them.
std::vector<std::string> puzzleRows() {
  std::vector<std::string> rows;
  for (int row = 0; row < 9; ++row) {
    std::string digits;
    for (int column = 0; column < 9; ++column) {
      digits += kPuzzle[static_cast<std::size_t>(row * 19 + column * 2)];
    }
    rows.push_back(digits);
  }
  return rows;
}

// A view as the first profile sends it as plain text (to a redirected
// standard output, or to the printer): the heading, a blank line, and each
// row's fields with CR LF.
std::string plainView(const std::string& heading, const std::vector<std::string>& rows) {
  return heading + "\r\n\r\n" + digitLines(rows, "  ");
}

const std::string kWaitLine = "Ogenblik aub...\r\n";

bool isGiven(int row, int column) {
  return kPuzzle[static_cast<std::size_t>((row - 1) * 19 + (column - 1) * 2)] != '0';
}

PtyOptions unprivileged() {
  PtyOptions options;
  options.unprivileged = true;
  return options;
}

// The grid of the result view on rows 3-11: digits in columns 1, 4, ..., 25.
void expectResultGrid(const EmulatedTerminal& term, int placedColour) {
  for (int row = 1; row <= 9; ++row) {
    for (int column = 1; column <= 9; ++column) {
      const TermCell cell = term.cell(row + 2, column * 3 - 2);
      const bool given = isGiven(row, column);
      if (given || placedColour != kBlack) {
        EXPECT_EQ(cell.character, static_cast<char32_t>(kSolution[row - 1][column - 1]))
            << "row " << row << " column " << column;
      }
      EXPECT_EQ(cell.foreground, given ? kLightGreen : placedColour)
          << "row " << row << " column " << column;
      EXPECT_EQ(cell.background, kBlack) << "row " << row << " column " << column;
    }
  }
}

struct SolvedCase {
  const char* exe;
  const char* name;
  int rows;
  int columns;
};

void PrintTo(const SolvedCase& c, std::ostream* out) {
  *out << c.name << " at " << c.columns << "x" << c.rows;
}

class SolvedRun : public ::testing::TestWithParam<SolvedCase> {};

// Both executables draw the same result view and write the same file, at
// every terminal size.
TEST_P(SolvedRun, ShowsTheResultViewAndWritesTheSolution) {
  ScratchDir dir;
  dir.write("sudotest.txt", kPuzzle);
  PtyOptions options;
  options.rows = GetParam().rows;
  options.columns = GetParam().columns;
  PtyRun run = runUnderPty(GetParam().exe, dir, options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_FALSE(run.answeredPrompt);
  const EmulatedTerminal& term = *run.terminal;
  EXPECT_EQ(term.rowText(1), "SUDOKU oplossing :");
  EXPECT_EQ(term.cell(1, 1).foreground, kLightGrey);
  EXPECT_EQ(term.rowText(2), "");
  expectResultGrid(term, kLightRed);
  EXPECT_FALSE(term.shows("Ogenblik")) << "the result view's clear removed it";
  EXPECT_EQ(term.cursorRow(), 12);
  EXPECT_EQ(term.cursorColumn(), 1);
  EXPECT_EQ(dir.read("sudoopl.txt"), solutionFileOf(kSolution));
  expectUsable(run);
}

INSTANTIATE_TEST_SUITE_P(Terminal, SolvedRun,
                         ::testing::Values(SolvedCase{SUDOKU_EXE, "sudoku", 25, 80},
                                           SolvedCase{SUDOKU_EXE, "sudoku", 40, 120},
                                           SolvedCase{SUDOKU_EXE, "sudoku", 24, 80},
                                           SolvedCase{SUDOKU2_EXE, "sudoku2", 25, 80},
                                           SolvedCase{SUDOKU2_EXE, "sudoku2", 24, 80}),
                         [](const auto& info) {
                           return std::string(info.param.name) + "_" +
                                  std::to_string(info.param.columns) + "x" +
                                  std::to_string(info.param.rows);
                         });

// The window changes its size while the run waits for its puzzle (a pipe
// fed only afterwards): the screen is drawn anew for the new size, which
// shows the whole result view, or on a smaller window the rows that hold
// the cursor.
TEST(Terminal, ANewWindowSizeIsDrawnFor) {
  struct Case {
    const char* what;
    int rowsAtStart;
    int rowsAfter;
    int firstRowShown;  // the screen row on the terminal's first row at the end
  };
  const Case cases[] = {
      {"a window grown from 10 to 25 rows", 10, 25, 1},
      {"a window shrunk from 25 to 10 rows", 25, 10, 3},
  };
  forEachCase(cases, [&](const Case& c) {
    ScratchDir dir;
    PuzzlePipe pipe(dir);
    ASSERT_TRUE(pipe.ready());
    bool resized = false;
    bool fed = false;
    PtyOptions options;
    options.rows = c.rowsAtStart;
    options.onLook = [&](pid_t run, int master, EmulatedTerminal& shown) {
      if (!resized && catchesSignal(run, SIGWINCH)) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(c.rowsAfter);
        size.ws_col = 80;
        shown.resize(c.rowsAfter, 80);
        ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);  // SIGWINCH to the run
        resized = true;
      } else if (resized && !fed) {
        pipe.feed(kPuzzle);
        fed = true;
      }
    };
    PtyRun run = runUnderPty(SUDOKU_EXE, dir, options);
    EXPECT_EQ(run.exitStatus, 0);
    const EmulatedTerminal& term = *run.terminal;
    if (c.firstRowShown == 1) {
      EXPECT_EQ(term.rowText(1), "SUDOKU oplossing :");
      expectResultGrid(term, kLightRed);
    } else {
      EXPECT_EQ(term.rowText(1), "1  4  3  9  8  7  5  6  2") << "result row 1 on top";
      EXPECT_EQ(term.rowText(9), "2  8  4  3  9  1  7  5  6") << "result row 9";
    }
    EXPECT_EQ(term.cursorRow(), 12 - c.firstRowShown + 1);
    expectUsable(run);
  });
}

TEST(Terminal, WaitMessageIsShownBeforeTheSearch) {
  ScratchDir dir;
  dir.write("sudotest.txt", kPuzzle);
  PtyRun run = runUnderPty(SUDOKU_EXE, dir);
  // The puzzle view and the wait message reach the terminal in an update of
  // their own, before the result view.
  const auto wait = run.output.find("Ogenblik aub...");
  const auto result = run.output.find("lossing");
  ASSERT_NE(wait, std::string::npos);
  ASSERT_NE(result, std::string::npos);
  EXPECT_LT(wait, result);
  EXPECT_EQ(run.output.find("\x1b[?25l"), 0u) << "the cursor is hidden first";
}

TEST(Terminal, UnsolvablePuzzleShowsOnlyTheGivens) {
  ScratchDir dir;
  // Row 1 leaves only 9 for its last cell, and column 9 holds a 9 already.
  dir.write("sudotest.txt", "1 2 3 4 5 6 7 8 0\r\n0 0 0 0 0 0 0 0 9\r\n");
  PtyRun run = runUnderPty(SUDOKU_EXE, dir);
  EXPECT_EQ(run.exitStatus, 0);
  const EmulatedTerminal& term = *run.terminal;
  EXPECT_EQ(term.rowText(1), "SUDOKU oplossing : GEEN");
  for (int column = 1; column <= 8; ++column) {
    EXPECT_EQ(term.cell(3, column * 3 - 2).character, static_cast<char32_t>('0' + column));
    EXPECT_EQ(term.cell(3, column * 3 - 2).foreground, kLightGreen);
  }
  // Every other cell holds its 0, black on black.
  for (const auto& [row, column] : {std::pair{3, 25}, {4, 1}, {11, 25}}) {
    const TermCell cell = term.cell(row, column);
    EXPECT_EQ(cell.character, U'0') << row << "," << column;
    EXPECT_EQ(cell.foreground, kBlack) << row << "," << column;
    EXPECT_EQ(cell.background, kBlack) << row << "," << column;
  }
  EXPECT_EQ(term.cell(4, 25).foreground, kLightGreen);
  EXPECT_EQ(dir.read("sudoopl.txt"), "1 2 3 4 5 6 7 8 0 \r\n0 0 0 0 0 0 0 0 9 \r\n" +
                                         solutionFileOf(std::vector<std::string>(7, "000000000")));
  expectUsable(run);
}

// A solution file that cannot be written: the puzzle view stays with the
// wait message on row 23, the report comes below it, and in the first
// profile the key prompt. Rows where the terminal shows them at the end.
struct ReadOnlyCase {
  const char* exe;
  int rows;
  int waitRow;
  int reportRow;
  const char* report;
  int promptRow;  // 0: no key prompt
};

class ReadOnlySolutionFile : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlySolutionFile, LeavesThePuzzleViewWithTheReportBelow) {
  const ReadOnlyCase& c = GetParam();
  ScratchDir dir;
  dir.write("sudotest.txt", kPuzzle);
  dir.write("sudoopl.txt", "old\r\n");
  ::chmod((dir.path() / "sudoopl.txt").c_str(), 0444);
  PtyOptions options = unprivileged();
  options.rows = c.rows;
  PtyRun run = runUnderPty(c.exe, dir, options);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.answeredPrompt, c.promptRow != 0);
  const EmulatedTerminal& term = *run.terminal;
  EXPECT_EQ(term.rowText(c.waitRow), "Ogenblik aub...");
  EXPECT_EQ(term.rowText(c.waitRow - 12), "2  0  4  0  9  1  0  0  6") << "puzzle row 9";
  EXPECT_EQ(term.cell(c.waitRow - 12, 1).foreground, kLightGreen);
  EXPECT_EQ(term.cell(c.waitRow - 12, 4).foreground, kBlack);
  EXPECT_TRUE(term.rowText(c.reportRow).starts_with(c.report)) << term.rowText(c.reportRow);
  EXPECT_EQ(term.cell(c.reportRow, 1).foreground, kLightGrey);
  if (c.promptRow != 0) {
    EXPECT_EQ(term.rowText(c.promptRow), "Hit any key to return to system");
  }
  EXPECT_EQ(term.cursorRow(), c.rows) << "the terminal's last row";
  EXPECT_EQ(dir.read("sudoopl.txt"), "old\r\n");
  expectUsable(run);
}

constexpr const char* kAccessReport =
    "Path/File access error in line No line number in module SUDOKU   at address ";
constexpr const char* kAccessError = "Error 75 at pgm-ctr: ";

INSTANTIATE_TEST_SUITE_P(Terminal, ReadOnlySolutionFile,
                         ::testing::Values(
                             // The first profile's report lines end on row 25 and move all 25 rows
                             // up: four times (the report's two rows, the prompt, the line end
                             // after the key). A terminal of 24 rows shows rows 2-25.
                             ReadOnlyCase{SUDOKU_EXE, 25, 19, 21, kAccessReport, 24},
                             ReadOnlyCase{SUDOKU_EXE, 24, 18, 20, kAccessReport, 23},
                             // The second profile's report stands on row 25; it does not end in
                             // column 1, so the end's line feed moves the terminal's rows up by
                             // one and the shell's line comes below it.
                             ReadOnlyCase{SUDOKU2_EXE, 25, 22, 24, kAccessError, 0},
                             ReadOnlyCase{SUDOKU2_EXE, 24, 21, 23, kAccessError, 0}),
                         [](const auto& info) {
                           return std::filesystem::path(info.param.exe).filename().string() +
                                  "_80x" + std::to_string(info.param.rows);
                         });

TEST(Terminal, MissingPuzzleFileReportsOnTheClearedScreen) {
  ScratchDir dir;
  PtyRun run = runUnderPty(SUDOKU_EXE, dir);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.answeredPrompt);
  const EmulatedTerminal& term = *run.terminal;
  EXPECT_EQ(term.rowText(1), "");
  EXPECT_TRUE(term.rowText(2).starts_with(
      "File not found in line No line number in module SUDOKU   at address "))
      << term.rowText(2);
  EXPECT_EQ(term.rowText(4), "Hit any key to return to system");
  EXPECT_EQ(term.cell(2, 1).foreground, kLightGrey);
  EXPECT_EQ(term.cursorRow(), 5);
  EXPECT_EQ(term.cursorColumn(), 1);
  EXPECT_FALSE(dir.exists("sudoopl.txt"));
  expectUsable(run);
}

TEST(Terminal, EightySecondNumberEndsTheRunBeforeThePuzzleViewIsShown) {
  ScratchDir dir;
  std::string numbers;
  for (int i = 0; i < 82; ++i) {
    numbers += "0 ";
  }
  dir.write("sudotest.txt", numbers + "\r\n");
  PtyRun run = runUnderPty(SUDOKU_EXE, dir);
  EXPECT_EQ(run.exitStatus, 1);
  const EmulatedTerminal& term = *run.terminal;
  EXPECT_FALSE(term.shows("SUDOKU opgave"));
  EXPECT_TRUE(term.rowText(2).starts_with("Subscript out of range in line No line number"));
  expectUsable(run);
}

// A row of wide values: the first profile writes each field from the cursor,
// breaking one across the row end; the second moves a field that does not fit
// to the next row whole.
TEST(Terminal, WideGivensInOneRow) {
  const auto repeated = [](const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
      all += text;
    }
    return all;
  };
  struct Case {
    const char* what;
    const char* exe;
    std::string row;  // the puzzle file's one line
    std::string screenRow3, screenRow4, screenRow5Start;
  };
  const Case cases[] = {
      {"sudoku breaks a field across the row end", SUDOKU_EXE,
       "99999" + repeated(" -10000", 8) + " ", "%99999  " + repeated("%%-1E+04  ", 7) + "%%",
       "-1E+04", "1"},
      {"sudoku2 moves a field to the next row whole", SUDOKU2_EXE, repeated("123456 ", 9),
       repeated("%123456  ", 7) + "%123456", "%123456", "1"},
  };
  forEachCase(cases, [&](const Case& c) {
    ScratchDir dir;
    dir.write("sudotest.txt", c.row + "\r\n");
    PtyRun run = runUnderPty(c.exe, dir);
    EXPECT_EQ(run.exitStatus, 0);
    const EmulatedTerminal& term = *run.terminal;
    EXPECT_EQ(term.rowText(3), c.screenRow3);
    EXPECT_EQ(term.rowText(4), c.screenRow4);
    EXPECT_EQ(term.cell(4, 1).foreground, kLightGreen);
    EXPECT_EQ(term.rowText(5).substr(0, c.screenRow5Start.size()), c.screenRow5Start);
    EXPECT_EQ(term.cursorRow(), 13);
    expectUsable(run);
  });
}

TEST(Terminal, RedirectedStandardOutputGetsPlainTextAndTheTerminalTheClearedScreen) {
  ScratchDir dir;
  dir.write("sudotest.txt", kPuzzle);
  PtyRun run = runUnderPty(SUDOKU_EXE, dir, [] {
    PtyOptions options;
    options.stdoutFile = "out.txt";
    return options;
  }());
  EXPECT_EQ(run.exitStatus, 0);
  const std::string expected = plainView("SUDOKU opgave    :", puzzleRows()) + kWaitLine +
                               plainView("SUDOKU oplossing :", kSolution);
  const std::string out = dir.read("out.txt");
  EXPECT_EQ(out, expected);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(dir.read("sudoopl.txt"), solutionFileOf(kSolution));
  // The terminal shows the screen, which only the clears reached.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(run.terminal->rowText(row), "") << "row " << row;
  }
  expectUsable(run);
}

TEST(Terminal, SecondProfileDrawsOnTheTerminalWhenStandardOutputIsRedirected) {
  ScratchDir dir;
  dir.write("sudotest.txt", kPuzzle);
  PtyOptions options;
  options.stdoutFile = "out.txt";
  PtyRun run = runUnderPty(SUDOKU2_EXE, dir, options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(dir.read("out.txt"), "");
  EXPECT_EQ(run.terminal->rowText(1), "SUDOKU oplossing :");
  expectResultGrid(*run.terminal, kLightRed);
  expectUsable(run);
}

TEST(Terminal, CtrlCDuringTheKeyPromptDoesNotEndTheWait) {
  ScratchDir dir;
  PtyOptions options;
  options.promptAnswer = "\x03k";
  PtyRun run = runUnderPty(SUDOKU_EXE, dir, options);
  EXPECT_TRUE(run.answeredPrompt);
  EXPECT_EQ(run.exitStatus, 1) << "the failure's status, not the break's";
  EXPECT_FALSE(run.terminal->shows("*Break*"));
  expectUsable(run);
}

TEST(Terminal, NoTerminalAtAll) {
  for (const char* exe : {SUDOKU_EXE, SUDOKU2_EXE}) {
    ScratchDir dir;
    dir.write("sudotest.txt", kPuzzle);
    EXPECT_EQ(runHeadless(exe, dir, "out.txt"), 0) << exe;
    EXPECT_EQ(dir.read("sudoopl.txt"), solutionFileOf(kSolution)) << exe;
    const std::string out = dir.read("out.txt");
    if (std::string(exe) == SUDOKU_EXE) {
      EXPECT_NE(out.find("SUDOKU oplossing :\r\n"), std::string::npos);
      EXPECT_EQ(out.find('\x1b'), std::string::npos);
    } else {
      EXPECT_EQ(out, "") << "the second profile sends nothing to standard output";
    }
  }
}

// A missing puzzle file (the read-only solution file is a case of
// ReadOnlySolutionFile).
TEST(Terminal, SecondProfileReportsOnTheScreenWithoutAKeyPrompt) {
  ScratchDir dir;
  PtyRun run = runUnderPty(SUDOKU2_EXE, dir);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_FALSE(run.answeredPrompt);
  const EmulatedTerminal& term = *run.terminal;
  EXPECT_TRUE(term.rowText(2).starts_with("Error 53 at pgm-ctr: ")) << term.rowText(2);
  EXPECT_EQ(term.cell(2, 1).foreground, kLightGrey);
  EXPECT_EQ(term.cursorRow(), 3) << "the report ends inside row 2: the shell's line is next";
  expectUsable(run);
}

// A signal that ends the process while it waits at the key prompt: on row 4
// after a missing puzzle file, or on row 25, the terminal's last row, after
// a read-only solution file. The shell's line comes right below the prompt.
struct SignalCase {
  int signal;
  bool readOnlySolution;
  int rows;
};

// Named in the test's listing without its padding bytes, which vary from
// run to run and would give the test another name each time.
void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << sigabbrev_np(c.signal) << (c.readOnlySolution ? " at row 25, " : " at row 4, ") << c.rows
       << " rows";
}

class TerminationSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TerminationSignal, LeavesTheTerminalUsable) {
  const SignalCase& c = GetParam();
  ScratchDir dir;
  PtyOptions options;
  if (c.readOnlySolution) {
    dir.write("sudotest.txt", kPuzzle);
    dir.write("sudoopl.txt", "old\r\n");
    ::chmod((dir.path() / "sudoopl.txt").c_str(), 0444);
    options = unprivileged();
  }
  options.rows = c.rows;
  options.signalWhenShown = "Hit any key";
  options.signal = c.signal;
  options.promptAnswer = "";
  PtyRun run = runUnderPty(SUDOKU_EXE, dir, options);
  EXPECT_EQ(run.endSignal, c.signal) << strsignal(c.signal);
  EXPECT_EQ(run.terminal->rowText(run.terminal->cursorRow() - 1),
            "Hit any key to return to system");
  expectUsable(run);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminationSignal,
    ::testing::Values(SignalCase{SIGTERM, false, 25}, SignalCase{SIGHUP, false, 25},
                      SignalCase{SIGTERM, true, 25}, SignalCase{SIGHUP, true, 24}),
    [](const auto& info) {
      const SignalCase& c = info.param;
      return std::string(sigabbrev_np(c.signal)) +
             (c.readOnlySolution ? "_PromptOnRow25_80x" : "_PromptOnRow4_80x") +
             std::to_string(c.rows);
    });

// Every signal whose default action ends a process, as signal(7) lists
// them, other than the keys and SIGKILL: each ends a run that waits for its
// puzzle (a pipe that never gets its bytes) with the terminal restored
// first, and the process ends by that signal itself (the action it had
// before the run).
std::vector<int> endingSignals() {
  std::vector<int> signals = {SIGTERM, SIGHUP,    SIGPIPE,      SIGUSR1, SIGUSR2, SIGALRM,
                              SIGXCPU, SIGVTALRM, SIGPROF,      SIGIO,   SIGSYS,  SIGTRAP,
                              SIGABRT, SIGSEGV,   SIGBUS,       SIGFPE,  SIGILL,  SIGSTKFLT,
                              SIGPWR,  SIGRTMIN,  SIGRTMIN + 1, SIGRTMAX};
  return signals;
}

TEST(Terminal, EveryEndingSignalDuringAWaitRestoresTheTerminal) {
  for (const char* exe : {SUDOKU_EXE, SUDOKU2_EXE}) {
    for (const int signal : endingSignals()) {
      const std::string what = std::string(exe) + ", " + strsignal(signal);
      ScratchDir dir;
      PuzzlePipe pipe(dir);
      ASSERT_TRUE(pipe.ready());
      bool sent = false;
      PtyOptions options;
      options.inChild = [] {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
      };
      options.onLook = [&](pid_t run, int, const EmulatedTerminal& shown) {
        // The run has set the terminal up (cursor hidden) and waits.
        if (!sent && catchesSignal(run, SIGCONT) && !shown.cursorVisible()) {
          ::kill(run, signal);
          sent = true;
        }
      };
      PtyRun run = runUnderPty(exe, dir, options);
      ASSERT_TRUE(sent) << what;
      // Under the sanitizers their own report of a fault ends the process.
      const bool sanitizerReport =
          kSanitized && (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE);
      if (sanitizerReport) {
        EXPECT_NE(run.exitStatus, 0) << what;
      } else {
        EXPECT_EQ(run.endSignal, signal) << what;
      }
      EXPECT_TRUE(run.modesAsBefore) << what;
      expectTerminalReset(*run.terminal);
      EXPECT_FALSE(dir.exists("sudoopl.txt")) << what;
    }
  }
}

// True while the run reads a key of its own: the terminal is out of its
// line mode, which only the pause and the key prompt set.
bool readsAKey(int master) {
  termios modes{};
  return ::tcgetattr(master, &modes) == 0 && (modes.c_lflag & ICANON) == 0;
}

// Ctrl+Z pauses sudoku before its next statement until a key ends the pause
// (a key typed before Ctrl+Z does not); a Ctrl+C during the pause only ends
// the pause. The puzzle file is a pipe
// that gets its bytes only once the pause waits for its key, so the pause
// comes while the puzzle is read, and the cleared screen stays until the key.
TEST(Terminal, CtrlZPausesUntilTheNextKey) {
  using namespace std::chrono_literals;
  for (const char* resumeKey : {"x", "\x03"}) {
    ScratchDir dir;
    PuzzlePipe pipe(dir);
    ASSERT_TRUE(pipe.ready());
    enum class Stage { starting, typed, fed, resumed } stage = Stage::starting;
    auto since = std::chrono::steady_clock::now();
    bool waitedInPause = false;
    PtyOptions options;
    options.onLook = [&](pid_t run, int master, const EmulatedTerminal& shown) {
      const auto now = std::chrono::steady_clock::now();
      if (stage == Stage::starting && catchesSignal(run, SIGTSTP)) {
        ASSERT_EQ(::write(master, "y\x1a", 2), 2);
        stage = Stage::typed;
        since = now;
      } else if (stage == Stage::typed && readsAKey(master)) {
        pipe.feed(kPuzzle);
        stage = Stage::fed;
        since = now;
      } else if (stage == Stage::fed && now - since > 300ms) {
        waitedInPause = !shown.shows("SUDOKU");
        ASSERT_EQ(::write(master, resumeKey, 1), 1);
        stage = Stage::resumed;
      }
    };
    PtyRun run = runUnderPty(SUDOKU_EXE, dir, options);
    const std::string what = resumeKey[0] == 'x' ? "a key" : "Ctrl+C";
    EXPECT_EQ(stage, Stage::resumed) << what;
    EXPECT_TRUE(waitedInPause) << what << ": the run went on during the pause";
    EXPECT_EQ(run.exitStatus, 0) << what;
    EXPECT_EQ(run.terminal->rowText(1), "SUDOKU oplossing :") << what;
    expectResultGrid(*run.terminal, kLightRed);
    EXPECT_FALSE(run.terminal->shows("x")) << "the key that ends the pause is not echoed";
    EXPECT_EQ(dir.read("sudoopl.txt"), solutionFileOf(kSolution)) << what;
    expectUsable(run);
  }
}

// How long a key that the run ignores is given to reach it: nothing shows
// that it has come.
constexpr auto kSignalSettles = std::chrono::milliseconds(200);

// Ctrl+\ (SIGQUIT) and the printer echo, with a plain file standing at
// /dev/lp0: a directory of the test's is the run's /dev, in a mount
// namespace of its own. The first Ctrl+\ comes before the puzzle, which
// comes through a pipe; sudoopl.txt is a pipe whose open waits until the
// test reads it, and the second Ctrl+\ comes while that open waits, with
// the wait message shown.
struct EchoCase {
  const char* exe;
  bool offered;  // Ctrl+\ switches the echo; otherwise it is ignored
};

class PrinterEcho : public ::testing::TestWithParam<EchoCase> {};

TEST_P(PrinterEcho, CtrlBackslashSwitchesTheEchoOfTheScreensText) {
  const EchoCase& c = GetParam();
  ScratchDir devDir;
  devDir.write("lp0", "");
  const std::string refusal = mountNamespaceRefusal(devDir.path());
  if (!refusal.empty()) {
    GTEST_SKIP() << "a run cannot see a file at /dev/lp0 in a mount namespace of its own here ("
                 << refusal << "; it needs root)";
  }
  ScratchDir dir;
  PuzzlePipe puzzle(dir);
  ReadPipe solution(dir, "sudoopl.txt");
  ASSERT_TRUE(puzzle.ready());
  ASSERT_TRUE(solution.ready());
  enum class Stage { starting, switchedOn, fed, switchedOff, reading } stage = Stage::starting;
  auto since = std::chrono::steady_clock::now();
  int asleep = 0;
  long sleepsAtKey = 0;
  std::string written;
  // The key comes while the run sleeps in a wait (three looks in a row).
  const auto typeWhenAsleep = [&](pid_t run, int master) {
    asleep = processState(run) == 'S' ? asleep + 1 : 0;
    if (asleep < 3) {
      return false;
    }
    asleep = 0;
    sleepsAtKey = sleepsOf(run);
    EXPECT_EQ(::write(master, "\x1c", 1), 1);
    since = std::chrono::steady_clock::now();
    return true;
  };
  PtyOptions options;
  options.devDir = devDir.path();
  options.onLook = [&](pid_t run, int master, const EmulatedTerminal& shown) {
    // A key the run takes wakes it from its wait, however late it comes.
    const bool settled = c.offered ? sleepsOf(run) > sleepsAtKey
                                   : std::chrono::steady_clock::now() - since > kSignalSettles;
    switch (stage) {
      case Stage::starting:
        if ((c.offered ? catchesSignal(run, SIGQUIT) : ignoresSignal(run, SIGQUIT)) &&
            typeWhenAsleep(run, master)) {
          stage = Stage::switchedOn;
        }
        break;
      case Stage::switchedOn:
        if (settled) {
          puzzle.feed(kPuzzle);
          stage = Stage::fed;
        }
        break;
      case Stage::fed:
        if (shown.shows("Ogenblik aub...") && typeWhenAsleep(run, master)) {
          stage = Stage::switchedOff;
        }
        break;
      case Stage::switchedOff:
        if (settled) {
          solution.open();
          stage = Stage::reading;
        }
        break;
      case Stage::reading:
        written += solution.drain();
        break;
    }
  };
  PtyRun run = runUnderPty(c.exe, dir, options);
  written += solution.drain();
  ASSERT_NE(run.exitStatus, kNoNamespace);
  EXPECT_EQ(stage, Stage::reading);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(devDir.read("lp0"),
            c.offered ? plainView("SUDOKU opgave    :", puzzleRows()) + kWaitLine : "");
  EXPECT_EQ(written, solutionFileOf(kSolution));
  EXPECT_EQ(run.terminal->rowText(1), "SUDOKU oplossing :");
  expectResultGrid(*run.terminal, kLightRed);
  expectUsable(run);
}

INSTANTIATE_TEST_SUITE_P(Terminal, PrinterEcho,
                         ::testing::Values(EchoCase{SUDOKU_EXE, true},
                                           EchoCase{SUDOKU2_EXE, false}),
                         [](const auto& info) {
                           return std::filesystem::path(info.param.exe).filename().string();
                         });

// Lines typed on the terminal's other side and not yet read, as the run's
// terminal counts them (only whole lines count while it is in line mode).
int typedBytesWaiting(int master) {
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  int count = -1;
  if (slave >= 0 && ::ioctl(slave, FIONREAD, &count) != 0) {
    count = -1;
  }
  if (slave >= 0) {
    ::close(slave);
  }
  return count;
}

// Ctrl+\ is ignored by both runs without a printer. The terminal discards
// nothing for it: neither the keys typed ahead, which stay for the shell,
// nor what the run has drawn (the same queues that a terminal flushes on a
// key signal). The line after the key shows that the key was taken first.
TEST(Terminal, IgnoredCtrlBackslashKeepsTheTypedKeys) {
  for (const char* exe : {SUDOKU_EXE, SUDOKU2_EXE}) {
    SCOPED_TRACE(exe);
    ScratchDir dir;
    PuzzlePipe pipe(dir);
    ASSERT_TRUE(pipe.ready());
    enum class Stage { starting, typed, fed } stage = Stage::starting;
    int asleep = 0;
    int waiting = -1;
    auto typedAt = std::chrono::steady_clock::now();
    bool printer = false;
    PtyOptions options;
    options.onLook = [&](pid_t run, int master, const EmulatedTerminal&) {
      if (stage == Stage::starting && catchesSignal(run, SIGQUIT)) {
        printer = true;  // Ctrl+\\ is the run's own key here
        pipe.feed(kPuzzle);
        stage = Stage::fed;
      } else if (stage == Stage::starting && ignoresSignal(run, SIGQUIT)) {
        asleep = processState(run) == 'S' ? asleep + 1 : 0;
        if (asleep >= 3) {
          const std::string keys = std::string("ab\r") + "\x1c" + "cd\r";
          ASSERT_EQ(::write(master, keys.data(), keys.size()), 7);
          stage = Stage::typed;
          typedAt = std::chrono::steady_clock::now();
        }
      } else if (stage == Stage::typed) {
        // The terminal takes the keys in order: once "cd" is counted, the
        // key before it has been acted on.
        waiting = typedBytesWaiting(master);
        const bool late = std::chrono::steady_clock::now() - typedAt > std::chrono::seconds(5);
        if (waiting == 6 || waiting == 3 || late) {
          pipe.feed(kPuzzle);
          stage = Stage::fed;
        }
      }
    };
    PtyRun run = runUnderPty(exe, dir, options);
    if (!printer) {
      EXPECT_EQ(waiting, 6) << "3: the line before Ctrl+\\ was thrown away";
    }
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.terminal->rowText(1), "SUDOKU oplossing :");
    expectResultGrid(*run.terminal, kLightRed);
    expectUsable(run);
  }
}

// Ctrl+C before the puzzle has come (the puzzle file is a pipe that gets its
// bytes only after the key): sudoku writes "*Break*" at the cursor of the
// cleared screen and then its key prompt; sudoku2 ends without a word.
TEST(Terminal, CtrlCWhileReadingBreaksTheRun) {
  for (const char* exe : {SUDOKU_EXE, SUDOKU2_EXE}) {
    SCOPED_TRACE(exe);  // names the run in the checks of expectUsable too
    const bool first = std::string(exe) == SUDOKU_EXE;
    ScratchDir dir;
    PuzzlePipe pipe(dir);
    ASSERT_TRUE(pipe.ready());
    enum class Stage { starting, typed, fed } stage = Stage::starting;
    int asleep = 0;
    long sleepsAtKey = 0;
    PtyOptions options;
    options.onLook = [&](pid_t run, int master, const EmulatedTerminal&) {
      if (stage == Stage::starting && catchesSignal(run, SIGINT)) {
        // Asleep for three looks: the key comes while the run waits for
        // its puzzle.
        asleep = processState(run) == 'S' ? asleep + 1 : 0;
        if (asleep >= 3) {
          sleepsAtKey = sleepsOf(run);
          ASSERT_EQ(::write(master, "\x03", 1), 1);
          stage = Stage::typed;
        }
      } else if (stage == Stage::typed && sleepsOf(run) > sleepsAtKey) {
        // The key has woken the run, so its break is recorded before the
        // puzzle comes, however late the key's signal reached the run.
        pipe.feed(kPuzzle);
        stage = Stage::fed;
      }
    };
    PtyRun run = runUnderPty(exe, dir, options);
    EXPECT_EQ(run.exitStatus, 130) << exe;
    EXPECT_EQ(run.answeredPrompt, first) << exe;
    EXPECT_EQ(run.terminal->rowText(1), first ? "*Break*" : "") << exe;
    EXPECT_EQ(run.terminal->rowText(2), first ? "Hit any key to return to system" : "") << exe;
    EXPECT_FALSE(dir.exists("sudoopl.txt")) << exe;
    expectUsable(run);
  }
}

}  // namespace
}  // namespace sudoku::test
