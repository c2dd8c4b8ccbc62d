// The bytes of "sudoopl.txt" in both profiles: the layout, wide cells, the
// first profile's 512-byte buffer and its cut of the old content, the
// second profile's writes as they come, and the close at every end of the run.
#include "solver/solution_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "solver/cell_format.h"
#include "tests/file_test_support.h"

namespace sudoku::test {
namespace {

constexpr const char* kName = "sudoopl.txt";
constexpr Profile kProfiles[] = {Profile::first, Profile::second};

PuzzleState solvedGrid(Profile profile) {
  PuzzleState state(profile);
  for (int row = 1; row <= 9; ++row) {
    for (int column = 1; column <= 9; ++column) {
      state.gridValues[row][column] =
          static_cast<float>(((row - 1) * 3 + (row - 1) / 3 + column - 1) % 9 + 1);
    }
  }
  return state;
}

PuzzleState uniformGrid(Profile profile, float value) {
  PuzzleState state(profile);
  for (int row = 1; row <= 9; ++row) {
    for (int column = 1; column <= 9; ++column) {
      state.gridValues[row][column] = value;
    }
  }
  return state;
}

std::string expectedBytes(const PuzzleState& state) {
  std::string bytes;
  for (int row = 1; row <= 9; ++row) {
    for (int column = 1; column <= 9; ++column) {
      bytes += std::to_string(static_cast<int>(state.gridValues[row][column])) + " ";
    }
    bytes += "\r\n";
  }
  return bytes;
}

std::uintmax_t sizeNow() {
  return std::filesystem::file_size(kName);
}

void writeWholeGrid(Frame& frame, const PuzzleState& state) {
  SolutionFile file(frame);
  openSolution(file);
  writeAllCells(file, state);
  closeSolution(file);
}

TEST(SolutionWriter, PlainGridIsNineLinesOf20Bytes) {
  for (const Profile profile : kProfiles) {
    ScratchDirectory here;
    QuietFrame quiet;
    Frame frame(profile, quiet, quiet);
    const PuzzleState state = solvedGrid(profile);
    writeWholeGrid(frame, state);
    const std::string bytes = fileBytes(kName);
    EXPECT_EQ(bytes.size(), 180u);
    EXPECT_EQ(bytes, expectedBytes(state));
    EXPECT_EQ(bytes.substr(0, 20), "1 2 3 4 5 6 7 8 9 \r\n");
  }
}

TEST(SolutionWriter, GivenTenWidensItsLineTo22Bytes) {
  for (const Profile profile : kProfiles) {
    ScratchDirectory here;
    QuietFrame quiet;
    Frame frame(profile, quiet, quiet);
    PuzzleState state = solvedGrid(profile);
    state.gridValues[2][4] = 10;
    writeWholeGrid(frame, state);
    const std::string bytes = fileBytes(kName);
    EXPECT_EQ(bytes.size(), 182u);
    EXPECT_EQ(bytes.substr(20, 22), "4 5 6 %10 8 9 1 2 3 \r\n");
  }
}

TEST(SolutionWriter, OldContentGoesOnlyWithTheFirstBuffer) {
  const std::string old(1000, 'x');
  for (const Profile profile : kProfiles) {
    ScratchDirectory here;
    writeFile(kName, old);
    QuietFrame quiet;
    Frame frame(profile, quiet, quiet);
    const PuzzleState state = solvedGrid(profile);
    SolutionFile file(frame);
    openSolution(file);
    writeAllCells(file, state);
    if (profile == Profile::first) {
      EXPECT_EQ(fileBytes(kName), old);  // nothing has gone out yet
    } else {
      EXPECT_EQ(fileBytes(kName), expectedBytes(state));
    }
    closeSolution(file);
    EXPECT_EQ(fileBytes(kName), expectedBytes(state));  // exactly as long as the new content
  }
}

TEST(SolutionWriter, FileNeverWrittenIsEmptied) {
  for (const Profile profile : kProfiles) {
    ScratchDirectory here;
    writeFile(kName, "old content");
    QuietFrame quiet;
    Frame frame(profile, quiet, quiet);
    SolutionFile file(frame);
    openSolution(file);
    EXPECT_EQ(sizeNow(), profile == Profile::first ? 11u : 0u);
    closeSolution(file);
    EXPECT_EQ(sizeNow(), 0u);
  }
}

TEST(SolutionWriter, BufferGoesOutWhenFull) {
  // First profile: cells of "%1E+10 ", 7 bytes each, 65 bytes a line; the
  // 512th byte is the first of row 8, column 9. Second profile: the file
  // grows with every cell.
  for (const Profile profile : kProfiles) {
    ScratchDirectory here;
    writeFile(kName, std::string(2000, 'x'));
    QuietFrame quiet;
    Frame frame(profile, quiet, quiet);
    const PuzzleState state = uniformGrid(profile, 1E10f);
    SolutionFile file(frame);
    openSolution(file);
    std::uintmax_t written = 0;
    for (int row = 1; row <= 9; ++row) {
      for (int column = 1; column <= 9; ++column) {
        writeSolutionCell(file, state, row, column);
        written += formatCell(profile, 1E10f, kFileField).size() + (column == 9 ? 2 : 0);
        std::uintmax_t expected = written;
        if (profile == Profile::first) {
          expected = (row < 8 || (row == 8 && column < 9)) ? 2000 : 512;
        }
        ASSERT_EQ(sizeNow(), expected) << "row " << row << ", column " << column;
      }
    }
    closeSolution(file);
    EXPECT_EQ(sizeNow(), written);
    EXPECT_EQ(fileBytes(kName).substr(0, 9), profile == Profile::first ? "%1E+10 %1" : "%10000000");
  }
}

TEST(SolutionWriter, EveryEndOfTheRunClosesTheFileWithWhatWasWritten) {
  // The file object outlives the run (closed by the termination) or lives
  // inside it (closed as the run unwinds): the same bytes either way.
  for (const Profile profile : kProfiles) {
    for (const bool insideTheRun : {false, true}) {
      ScratchDirectory here;
      writeFile(kName, std::string(300, 'x'));
      QuietFrame quiet;
      Frame frame(profile, quiet, quiet);
      const PuzzleState state = solvedGrid(profile);
      auto writeThreeRows = [&](SolutionFile& file) {
        openSolution(file);
        for (int row = 1; row <= 3; ++row) {
          for (int column = 1; column <= 9; ++column) {
            writeSolutionCell(file, state, row, column);
          }
        }
        writeSolutionCell(file, state, 4, 1);
        raiseBreak();
      };
      SolutionFile outside(frame);
      const int status = frame.run([&] {
        if (insideTheRun) {
          SolutionFile inside(frame);
          writeThreeRows(inside);
        } else {
          writeThreeRows(outside);
        }
      });
      EXPECT_EQ(status, kExitBreak);
      EXPECT_EQ(fileBytes(kName), expectedBytes(state).substr(0, 62))
          << profileName(profile) << (insideTheRun ? ", inside" : ", outside");
    }
  }
}

}  // namespace
}  // namespace sudoku::test
