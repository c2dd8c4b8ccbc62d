// Real refusals of the file system, each with its failure number and the
// location of the failing call: missing files, directories in the way,
// read-only files, a full disk, a file-size limit and no free handle.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "console/file_errors.h"
#include "console/files.h"
#include "console/signals.h"
#include "program/puzzle_reader.h"
#include "program/solution_writer.h"
#include "tests/case_table.h"
#include "tests/file_test_support.h"

namespace sudoku::test {
namespace {

constexpr Profile kProfiles[] = {Profile::first, Profile::second};
constexpr const char* kPuzzle = "sudotest.txt";
constexpr const char* kSolution = "sudoopl.txt";

std::size_t openDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

std::optional<Failure> readPuzzleHere(Profile profile, PuzzleState* result = nullptr) {
  QuietFrame quiet;
  Frame frame(profile, quiet, quiet);
  PuzzleState state(profile);
  auto failure = failureOf([&] { readPuzzle(frame, state); });
  if (result != nullptr) {
    *result = state;
  }
  return failure;
}

PuzzleState digitGrid(Profile profile) {
  PuzzleState state(profile);
  for (int row = 1; row <= 9; ++row) {
    for (int column = 1; column <= 9; ++column) {
      state.gridValues[row][column] = 1;
    }
  }
  return state;
}

// Opens, writes the whole grid of 1s and closes, in the order the program does.
void writeSolutionHere(Profile profile) {
  QuietFrame quiet;
  Frame frame(profile, quiet, quiet);
  const PuzzleState state = digitGrid(profile);
  SolutionFile file(frame);
  openSolution(file);
  writeAllCells(file, state);
  closeSolution(file);
}

const std::string kGridOfOnes = [] {
  std::string bytes;
  for (int row = 0; row < 9; ++row) {
    bytes += "1 1 1 1 1 1 1 1 1 \r\n";
  }
  return bytes;
}();

TEST(FileFaults, PuzzleFileThroughItsReadBuffer) {
  // Numbers spread far beyond one read buffer, each across a buffer edge.
  std::string bytes;
  for (int p = 1; p <= 81; ++p) {
    bytes += std::string(InputFile::kBufferSize - 1, ' ') + std::to_string(p % 9 + 1) + ",";
  }
  for (const Profile profile : kProfiles) {
    ScratchDirectory here;
    writeFile(kPuzzle, bytes);
    const std::size_t before = openDescriptors();
    PuzzleState state(profile);
    EXPECT_EQ(readPuzzleHere(profile, &state), std::nullopt);
    for (int p = 1; p <= 81; ++p) {
      ASSERT_EQ(state.values[p], static_cast<float>(p % 9 + 1)) << p;
    }
    EXPECT_EQ(openDescriptors(), before);  // closed again
  }
}

TEST(FileFaults, PuzzleFileRefused) {
  for (const Profile profile : kProfiles) {
    {
      ScratchDirectory here;
      EXPECT_EQ(readPuzzleHere(profile), (Failure{53, CallSite::openPuzzle}));
    }
    {
      ScratchDirectory here;
      std::filesystem::create_directory(kPuzzle);
      EXPECT_EQ(readPuzzleHere(profile), (Failure{75, CallSite::openPuzzle}));
    }
    {
      // A failure while reading still closes the file.
      ScratchDirectory here;
      writeFile(kPuzzle, "1,2,   ");
      const std::size_t before = openDescriptors();
      EXPECT_EQ(readPuzzleHere(profile), (Failure{62, CallSite::readNumber}));
      EXPECT_EQ(openDescriptors(), before);
    }
  }
}

TEST(FileFaults, ReadOnlySolutionFileKeepsItsContent) {
  for (const Profile profile : kProfiles) {
    ScratchDirectory here;
    ::chmod(here.path().c_str(), 0755);
    writeFile(kSolution, "old content");
    ::chmod(kSolution, 0444);
    const Failure failure = failureInChild([profile] {
      dropPrivilegesIfRoot();
      writeSolutionHere(profile);
    });
    EXPECT_EQ(failure, (Failure{75, CallSite::openSolution})) << profileName(profile);
    EXPECT_EQ(fileBytes(kSolution), "old content");
  }
}

TEST(FileFaults, MissingSolutionFileInAReadOnlyFolderIsRefusedAtTheOpen) {
  for (const Profile profile : kProfiles) {
    ScratchDirectory here;
    ::chmod(here.path().c_str(), 0555);
    const Failure failure = failureInChild([profile] {
      dropPrivilegesIfRoot();
      writeSolutionHere(profile);
    });
    ::chmod(here.path().c_str(), 0755);
    EXPECT_EQ(failure, (Failure{75, CallSite::openSolution})) << profileName(profile);
    EXPECT_EQ(otherNames(""), std::vector<std::string>{}) << profileName(profile);
  }
}

TEST(FileFaults, SolutionFileIsADirectory) {
  for (const Profile profile : kProfiles) {
    ScratchDirectory here;
    std::filesystem::create_directory(kSolution);
    EXPECT_EQ(failureOf([profile] { writeSolutionHere(profile); }),
              (Failure{75, CallSite::openSolution}));
  }
}

TEST(FileFaults, FullDiskFailsWhereTheBytesGoOut) {
  // First profile: at the close, where the one buffer goes out. Second: at
  // the first cell.
  for (const Profile profile : kProfiles) {
    ScratchDirectory here;
    std::filesystem::create_symlink("/dev/full", kSolution);
    const CallSite site = profile == Profile::first ? CallSite::closeSolution : CallSite::writeCell;
    EXPECT_EQ(failureOf([profile] { writeSolutionHere(profile); }), (Failure{61, site}));
  }
  // A first-profile buffer that fills up goes out at the cell that filled it.
  ScratchDirectory here;
  std::filesystem::create_symlink("/dev/full", kSolution);
  QuietFrame quiet;
  Frame frame(Profile::first, quiet, quiet);
  PuzzleState state(Profile::first);
  for (auto& row : state.gridValues) {
    row.fill(1E10f);  // 7 bytes a cell: the 512th byte is in row 8, column 9
  }
  SolutionFile file(frame);
  openSolution(file);
  const auto failure = failureOf([&] { writeAllCells(file, state); });
  EXPECT_EQ(failure, (Failure{61, CallSite::writeLastCell}));
}

TEST(FileFaults, FileSizeLimitLeavesTheOldFile) {
  // 51 bytes fit: two lines, five cells and the digit of the sixth. The
  // failure comes where it always came; the new file goes, the old stays.
  for (const Profile profile : kProfiles) {
    ScratchDirectory here;
    writeFile(kSolution, "old content");
    const Failure failure = failureInChild([profile] {
      signals::install(profile, false);  // the run ignores SIGXFSZ
      const rlimit limit{51, 51};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      writeSolutionHere(profile);
    });
    const CallSite site = profile == Profile::first ? CallSite::closeSolution : CallSite::writeCell;
    EXPECT_EQ(failure, (Failure{61, site})) << profileName(profile);
    EXPECT_EQ(fileBytes(kSolution), "old content") << profileName(profile);
    EXPECT_EQ(otherNames(kSolution), std::vector<std::string>{}) << profileName(profile);
  }
}

TEST(FileFaults, FileSizeLimitKeepsEverythingBeforeItInAFileWrittenInPlace) {
  // A folder that takes no new file: the file is written in place as it
  // always was, and keeps the bytes that went out.
  for (const Profile profile : kProfiles) {
    ScratchDirectory here;
    writeFile(kSolution, "old content");
    ::chmod(kSolution, 0666);
    ::chmod(here.path().c_str(), 0555);
    const Failure failure = failureInChild([profile] {
      dropPrivilegesIfRoot();
      signals::install(profile, false);
      const rlimit limit{51, 51};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      writeSolutionHere(profile);
    });
    ::chmod(here.path().c_str(), 0755);
    const CallSite site = profile == Profile::first ? CallSite::closeSolution : CallSite::writeCell;
    EXPECT_EQ(failure, (Failure{61, site})) << profileName(profile);
    EXPECT_EQ(fileBytes(kSolution), kGridOfOnes.substr(0, 51)) << profileName(profile);
  }
}

TEST(FileFaults, NoFreeFileHandle) {
  for (const Profile profile : kProfiles) {
    ScratchDirectory here;
    writeFile(kPuzzle, "1 2 3");
    // The call runs once with handles first: under the sanitizers that
    // warms the caches of their type checks, which need a handle of their own.
    auto withoutHandles = [](const std::function<void()>& call) {
      return failureInChild([&] {
        failureOf(call);
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 0;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        call();
      });
    };
    const int puzzleNumber = profile == Profile::first ? 53 : 67;
    EXPECT_EQ(withoutHandles([profile] {
                QuietFrame quiet;
                Frame frame(profile, quiet, quiet);
                PuzzleState state(profile);
                readPuzzle(frame, state);
              }),
              (Failure{puzzleNumber, CallSite::openPuzzle}))
        << profileName(profile);
    EXPECT_EQ(withoutHandles([profile] { writeSolutionHere(profile); }),
              (Failure{67, CallSite::openSolution}))
        << profileName(profile);
  }
}

TEST(FileFaults, RefusalTable) {
  struct Case {
    Profile profile;
    FileOperation operation;
    int error;
    int number;
  };
  const Case cases[] = {
      {Profile::first, FileOperation::openForReading, ENOENT, 53},
      {Profile::first, FileOperation::openForReading, ENOTDIR, 76},
      {Profile::first, FileOperation::openForReading, EACCES, 75},
      {Profile::first, FileOperation::openForReading, ETXTBSY, 70},
      {Profile::first, FileOperation::openForReading, EMFILE, 53},
      {Profile::second, FileOperation::openForReading, EMFILE, 67},
      {Profile::first, FileOperation::openForReading, ENOMEM, 7},
      {Profile::first, FileOperation::openForReading, EINVAL, 53},
      {Profile::first, FileOperation::openForWriting, ENOENT, 76},
      {Profile::first, FileOperation::openForWriting, EROFS, 70},
      {Profile::first, FileOperation::openForWriting, EISDIR, 75},
      {Profile::first, FileOperation::openForWriting, ENFILE, 67},
      {Profile::first, FileOperation::openForWriting, ENOSPC, 67},
      {Profile::second, FileOperation::openForWriting, ENOSPC, 75},
      {Profile::first, FileOperation::openForWriting, EINVAL, 67},
      {Profile::first, FileOperation::read, EIO, 57},
      {Profile::first, FileOperation::read, EISDIR, 75},
      {Profile::second, FileOperation::write, ENOSPC, 61},
      {Profile::first, FileOperation::write, EDQUOT, 61},
      {Profile::first, FileOperation::write, EFBIG, 61},
      {Profile::first, FileOperation::write, ENXIO, 68},
      {Profile::first, FileOperation::write, ENOMEDIUM, 71},
      {Profile::first, FileOperation::write, EMEDIUMTYPE, 72},
      {Profile::first, FileOperation::write, EINVAL, 57},
  };
  forEachCase(cases, [&](const Case& c) {
    EXPECT_EQ(numberOf(fileFailure(c.profile, c.operation, c.error)), c.number)
        << profileName(c.profile) << ", operation " << static_cast<int>(c.operation) << ", errno "
        << c.error;
  });
}

}  // namespace
}  // namespace sudoku::test
