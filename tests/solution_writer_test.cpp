// The bytes of "sudoopl.txt" in both profiles: the layout, wide cells, the
// first profile's 512-byte buffer, the second profile's writes as they come,
// the new file that replaces the old one at the close and nowhere earlier,
// and the file written in place where no new file can be made.
#include "program/solution_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "program/cell_format.h"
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

// The whole solved grid of `profile`, written in the current directory.
void writeAllCellsHere(Profile profile) {
  QuietFrame quiet;
  Frame frame(profile, quiet, quiet);
  writeWholeGrid(frame, solvedGrid(profile));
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

TEST(SolutionWriter, OldContentStaysUntilTheClose) {
  // The new bytes go to a new file beside the old one, which takes its
  // place at the close: exactly as long as the new content, nothing left.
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
    EXPECT_EQ(fileBytes(kName), old) << profileName(profile);
    closeSolution(file);
    EXPECT_EQ(fileBytes(kName), expectedBytes(state)) << profileName(profile);
    EXPECT_EQ(otherNames(kName), std::vector<std::string>{}) << profileName(profile);
  }
}

TEST(SolutionWriter, FileNeverWrittenIsEmptiedAtTheClose) {
  for (const Profile profile : kProfiles) {
    ScratchDirectory here;
    writeFile(kName, "old content");
    QuietFrame quiet;
    Frame frame(profile, quiet, quiet);
    SolutionFile file(frame);
    openSolution(file);
    EXPECT_EQ(sizeNow(), 11u);
    closeSolution(file);
    EXPECT_EQ(sizeNow(), 0u);
  }
}

// The one new file beside "sudoopl.txt" while the run writes.
std::string newFileBeside() {
  const std::vector<std::string> names = otherNames(kName);
  return names.size() == 1 ? names[0] : "";
}

TEST(SolutionWriter, BufferGoesOutWhenFull) {
  // First profile: cells of "%1E+10 ", 7 bytes each, 65 bytes a line; the
  // 512th byte is the first of row 8, column 9. Second profile: the new
  // file grows with every cell. The old file stays whole meanwhile.
  for (const Profile profile : kProfiles) {
    ScratchDirectory here;
    writeFile(kName, std::string(2000, 'x'));
    QuietFrame quiet;
    Frame frame(profile, quiet, quiet);
    const PuzzleState state = uniformGrid(profile, 1E10f);
    SolutionFile file(frame);
    openSolution(file);
    const std::string beside = newFileBeside();
    ASSERT_NE(beside, "") << profileName(profile);
    std::uintmax_t written = 0;
    for (int row = 1; row <= 9; ++row) {
      for (int column = 1; column <= 9; ++column) {
        writeSolutionCell(file, state, row, column);
        written += formatCell(profile, 1E10f, kFileField).size() + (column == 9 ? 2 : 0);
        std::uintmax_t expected = written;
        if (profile == Profile::first) {
          expected = (row < 8 || (row == 8 && column < 9)) ? 0 : 512;
        }
        ASSERT_EQ(std::filesystem::file_size(beside), expected)
            << "row " << row << ", column " << column;
        ASSERT_EQ(sizeNow(), 2000u);
      }
    }
    closeSolution(file);
    EXPECT_EQ(sizeNow(), written);
    EXPECT_EQ(fileBytes(kName).substr(0, 9), profile == Profile::first ? "%1E+10 %1" : "%10000000");
    EXPECT_EQ(newFileBeside(), "");
  }
}

// Three rows and a cell, then a break.
void writeThreeRowsAndBreak(SolutionFile& file, const PuzzleState& state) {
  openSolution(file);
  for (int row = 1; row <= 3; ++row) {
    for (int column = 1; column <= 9; ++column) {
      writeSolutionCell(file, state, row, column);
    }
  }
  writeSolutionCell(file, state, 4, 1);
  raiseBreak();
}

TEST(SolutionWriter, EveryEndBeforeTheCloseLeavesTheOldFile) {
  // The file object outlives the run (closed by the termination) or lives
  // inside it (closed as the run unwinds): the old file either way, and no
  // new file left beside it.
  for (const Profile profile : kProfiles) {
    for (const bool insideTheRun : {false, true}) {
      ScratchDirectory here;
      writeFile(kName, std::string(300, 'x'));
      QuietFrame quiet;
      Frame frame(profile, quiet, quiet);
      const PuzzleState state = solvedGrid(profile);
      SolutionFile outside(frame);
      const int status = frame.run([&] {
        if (insideTheRun) {
          SolutionFile inside(frame);
          writeThreeRowsAndBreak(inside, state);
        } else {
          writeThreeRowsAndBreak(outside, state);
        }
      });
      const std::string what =
          std::string(profileName(profile)) + (insideTheRun ? ", inside" : ", outside");
      EXPECT_EQ(status, kExitBreak);
      EXPECT_EQ(fileBytes(kName), std::string(300, 'x')) << what;
      EXPECT_EQ(otherNames(kName), std::vector<std::string>{}) << what;
    }
  }
}

TEST(SolutionWriter, NewFileKeepsTheOldBitsAndLinks) {
  const PuzzleState state = solvedGrid(Profile::first);
  {
    // The permission bits of the old file, not those of a created one.
    ScratchDirectory here;
    writeFile(kName, "old");
    ::chmod(kName, 0604);
    QuietFrame quiet;
    Frame frame(Profile::first, quiet, quiet);
    writeWholeGrid(frame, state);
    struct stat status {};
    ASSERT_EQ(::stat(kName, &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
  }
  {
    // A link to a file in another folder: the target is written in place
    // through the link (its folder is not the name's), the link stays a
    // link, and nothing is made beside either.
    ScratchDirectory here;
    std::filesystem::create_directory("elsewhere");
    writeFile("elsewhere/grid.txt", "old");
    std::filesystem::create_symlink("elsewhere/grid.txt", kName);
    QuietFrame quiet;
    Frame frame(Profile::second, quiet, quiet);
    writeWholeGrid(frame, state);
    EXPECT_TRUE(std::filesystem::is_symlink(kName));
    EXPECT_EQ(fileBytes("elsewhere/grid.txt"), expectedBytes(state));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("elsewhere"),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(otherNames(kName), std::vector<std::string>{"elsewhere"});
  }
  {
    // A file with a second name is written in place: both names show it.
    ScratchDirectory here;
    writeFile(kName, "old");
    std::filesystem::create_hard_link(kName, "second name");
    QuietFrame quiet;
    Frame frame(Profile::first, quiet, quiet);
    writeWholeGrid(frame, state);
    EXPECT_EQ(fileBytes("second name"), expectedBytes(state));
    EXPECT_EQ(fileBytes(kName), expectedBytes(state));
  }
}

// What the name holds at the close decides whether the new file goes there:
// the old file, nothing, or a file of the same owner (another run's new
// file) is replaced; a link put there meanwhile is left alone with its
// target, and the run fails at the close with the old content wherever it
// is.
TEST(SolutionWriter, ANameChangedDuringTheRunIsReplacedOnlyByItsLikes) {
  struct Case {
    const char* what;
    std::function<void()> change;
    bool replaced;
  };
  const Case cases[] = {
      {"left alone", [] {}, true},
      {"removed", [] { std::filesystem::remove(kName); }, true},
      {"another file of the same owner",
       [] {
         writeFile("other", "another run's grid");
         std::filesystem::rename("other", kName);
       },
       true},
      {"a link to a file beside it",
       [] {
         std::filesystem::remove(kName);
         std::filesystem::create_symlink("target.txt", kName);
       },
       false},
  };
  for (const Profile profile : kProfiles) {
    for (const Case& c : cases) {
      const std::string what = std::string(profileName(profile)) + ", " + c.what;
      ScratchDirectory here;
      writeFile(kName, "old");
      writeFile("target.txt", "the link's target");
      QuietFrame quiet;
      Frame frame(profile, quiet, quiet);
      const PuzzleState state = solvedGrid(profile);
      SolutionFile file(frame);
      openSolution(file);
      writeAllCells(file, state);
      c.change();
      const auto failure = failureOf([&] { closeSolution(file); });
      EXPECT_EQ(fileBytes("target.txt"), "the link's target") << what;
      if (c.replaced) {
        EXPECT_EQ(failure, std::nullopt) << what;
        EXPECT_EQ(fileBytes(kName), expectedBytes(state)) << what;
      } else {
        EXPECT_EQ(failure, (Failure{75, CallSite::closeSolution})) << what;
        EXPECT_TRUE(std::filesystem::is_symlink(kName)) << what;
      }
      EXPECT_EQ(otherNames(kName), std::vector<std::string>{"target.txt"}) << what;
    }
  }
}

// In a folder that everyone may write and that keeps each name to its owner
// (/tmp), a link is followed only when it is the user's own or the folder
// owner's: another user's link is refused as the open of a file without
// access, and its target stays as it was, also for root and where the
// kernel's own guard against such links is off.
TEST(SolutionWriter, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "a link of another user needs root to make";
  }
  for (const Profile profile : kProfiles) {
    for (const bool othersLink : {true, false}) {
      const std::string what =
          std::string(profileName(profile)) + (othersLink ? ", nobody's link" : ", root's link");
      ScratchDirectory here;
      ::chmod(here.path().c_str(), 0755);
      std::filesystem::create_directory("shared");
      ::chmod("shared", 01777);
      writeFile("outside.txt", "the file outside");
      std::filesystem::create_symlink("../outside.txt", "shared/sudoopl.txt");
      if (othersLink) {
        ASSERT_EQ(::lchown("shared/sudoopl.txt", 65534, 65534), 0);
      }
      const Failure failure = failureInChild([profile] {
        if (::chdir("shared") == 0) {
          writeAllCellsHere(profile);
        }
      });
      if (othersLink) {
        EXPECT_EQ(failure, (Failure{75, CallSite::openSolution})) << what;
        EXPECT_EQ(fileBytes("outside.txt"), "the file outside") << what;
      } else {
        EXPECT_EQ(failure, (Failure{0, CallSite::openPuzzle})) << what;
        EXPECT_EQ(fileBytes("outside.txt"), expectedBytes(solvedGrid(profile))) << what;
      }
      EXPECT_TRUE(std::filesystem::is_symlink("shared/sudoopl.txt")) << what;
    }
  }
}

// A writable file in a folder that takes no new file is written in place, as
// it always was: the first profile cuts the old content with its first
// buffer, the second empties the file at the open, and a break leaves what
// went out.
TEST(SolutionWriter, FileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
  for (const Profile profile : kProfiles) {
    ScratchDirectory here;
    writeFile(kName, std::string(300, 'x'));
    ::chmod(kName, 0666);
    ::chmod(here.path().c_str(), 0555);
    const int status = statusOfChild([profile] {
      dropPrivilegesIfRoot();
      const PuzzleState state = solvedGrid(profile);
      QuietFrame quiet;
      Frame frame(profile, quiet, quiet);
      {
        SolutionFile file(frame);
        openSolution(file);
        if (sizeNow() != (profile == Profile::first ? 300u : 0u)) {
          return 1;
        }
        writeAllCells(file, state);
        closeSolution(file);
        if (fileBytes(kName) != expectedBytes(state)) {
          return 2;
        }
      }
      SolutionFile file(frame);
      if (frame.run([&] { writeThreeRowsAndBreak(file, state); }) != kExitBreak) {
        return 3;
      }
      return fileBytes(kName) == expectedBytes(state).substr(0, 62) ? 0 : 4;
    });
    ::chmod(here.path().c_str(), 0755);
    EXPECT_EQ(status, 0) << profileName(profile);
  }
}

}  // namespace
}  // namespace sudoku::test
