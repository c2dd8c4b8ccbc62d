// Whole runs that replace sudoopl.txt where it is hard: in a shared sticky
// folder whose other user swaps the name between a link to a file outside
// and a file of its own, with the new file refused by an injected fault,
// and under a file-size limit of nothing. The file outside never changes,
// and a run that fails keeps the old file byte for byte and says why.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/case_table.h"
#include "tests/executables.h"
#include "tests/pty_run.h"
#include "tests/run_fixtures.h"
#include "tests/session_harness.h"
#include "tests/strace_run.h"
#include "tests/test_puzzles.h"

namespace sudoku::test {
namespace {

const std::string kOldBytes = "the old solution file\r\n";
constexpr uid_t kNobody = 65534;

bool runAsRoot() {
  return ::geteuid() == 0;
}

void becomeNobody() {
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
    ::_exit(99);
  }
}

// The exit status of `pid`, or 128 + the signal that ended it.
int statusOf(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything about a file that a replacement could change.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  std::string bytes;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    return FileIdentity{};
  }
  return FileIdentity{status.st_dev, status.st_ino,  status.st_uid,
                      status.st_gid, status.st_mode, bytesOf(path)};
}

// New files (".NAME.PID.N.new") left in `folder`.
std::vector<std::string> leftNewFiles(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".new")) {
      names.push_back(name);
    }
  }
  return names;
}

// A run of `exe` in `folder` with no terminal and its output nowhere, as
// nobody when `asNobody`.
pid_t startDetached(const char* exe, const std::string& folder, bool asNobody) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) {
      ::_exit(126);
    }
    detachedInChild();
    if (asNobody) {
      becomeNobody();
    }
    ::execl(exe, exe, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

struct RaceSide {
  const char* what;
  bool runsAsNobody;  // the runs drop to nobody too (root only)
};

// One side of the race: the other user (the helper, as nobody when the
// test runs as root) swaps sudoopl.txt in a sticky world-writable folder
// between a link to a file outside and a file of its own, while `runs`
// runs of both executables, four at a time, replace it. The file outside
// is read-only for its owner, in a folder its owner may write: opening it
// for writing is refused, but a rename over it would not be.
void race(const RaceSide& side, int runs) {
  ScratchDir dir;
  const std::filesystem::path outside = dir.path() / "outside";
  const std::filesystem::path victim = outside / "victim.txt";
  const std::filesystem::path shared = dir.path() / "shared";
  std::filesystem::create_directory(outside);
  std::filesystem::create_directory(shared);
  dir.write("outside/victim.txt", "the file outside\r\n");
  dir.write("shared/sudotest.txt", kPuzzle);
  ::chmod(victim.c_str(), 0444);
  ::chmod(outside.c_str(), 0755);
  ::chmod(shared.c_str(), 01777);
  if (side.runsAsNobody) {
    ASSERT_EQ(::chown(victim.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(outside.c_str(), kNobody, kNobody), 0);
  }
  const FileIdentity before = identityOf(victim);

  int counted[2];
  ASSERT_EQ(::pipe(counted), 0);
  const std::string helper = SWAP_NAMES_EXE;
  const std::string folder = shared.string();
  const std::string target = victim.string();
  const std::string user = std::to_string(kNobody);
  const pid_t attacker = ::fork();
  if (attacker == 0) {
    ::dup2(counted[1], STDOUT_FILENO);
    ::execl(helper.c_str(), helper.c_str(), folder.c_str(), "sudoopl.txt", target.c_str(),
            user.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(counted[1]);
  for (int wait = 0; wait < 2000 && !std::filesystem::exists(shared / "sudoopl.txt"); ++wait) {
    ::usleep(1000);
  }

  int replaced = 0;
  int failed = 0;
  std::vector<std::string> faults;
  for (int run = 0; run < runs; run += 4) {
    pid_t pids[4];
    for (int i = 0; i < 4; ++i) {
      pids[i] = startDetached(kBoth[(run + i) % 2].path, folder, side.runsAsNobody);
    }
    for (int i = 0; i < 4; ++i) {
      // Replaced, or refused (a link of another user, a name changed
      // under the run): failure 75, the old file kept.
      const int status = statusOf(pids[i]);
      replaced += status == 0 ? 1 : 0;
      failed += status == 1 ? 1 : 0;
      if (status != 0 && status != 1) {
        faults.push_back("run " + std::to_string(run + i) + ": status " + std::to_string(status));
      }
    }
  }
  ::kill(attacker, SIGTERM);
  std::string swaps;
  char buffer[32];
  for (ssize_t got = 0; (got = ::read(counted[0], buffer, sizeof buffer)) > 0;) {
    swaps.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(counted[0]);
  EXPECT_EQ(statusOf(attacker), 0) << side.what;

  EXPECT_EQ(identityOf(victim), before) << side.what << ": the file outside changed";
  EXPECT_EQ(faults, std::vector<std::string>{}) << side.what;
  EXPECT_EQ(leftNewFiles(shared), std::vector<std::string>{}) << side.what;
  EXPECT_GT(std::atol(swaps.c_str()), 100) << side.what << ": the other user hardly swapped";
  EXPECT_EQ(replaced + failed, runs) << side.what;
  ::testing::Test::RecordProperty(std::string(side.what) + ": replaced", replaced);
  ::testing::Test::RecordProperty(std::string(side.what) + ": refused", failed);
}

TEST(Replacement, ALinkSwappedInBySomeoneElseNeverSendsTheFileOutside) {
  // Fewer runs under the sanitizers, whose runs are slower.
  const int runs = kSanitized ? 1000 : 3000;
  if (runAsRoot()) {
    race(RaceSide{"root's runs, nobody swapping", false}, runs);
    race(RaceSide{"nobody's runs, nobody swapping", true}, runs);
  } else {
    race(RaceSide{"a user's runs, the same user swapping", false}, runs);
  }
}

// The index among the run's openat calls of the one that makes the new
// file, from a traced run on the same files; 0 when none does.
int newFileOpenOf(const char* exe) {
  ScratchDir dir;
  dir.write("sudotest.txt", kPuzzle);
  dir.write("sudoopl.txt", kOldBytes);
  const std::string log = (dir.path() / "calls.log").string();
  runUnderStrace(exe, dir, {"-o", log, "-e", "trace=openat"});
  std::ifstream in(log);
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("openat(", 0) != 0) {
      continue;
    }
    ++count;
    if (line.find(".sudoopl.txt.") != std::string::npos &&
        line.find("O_EXCL") != std::string::npos) {
      return count;
    }
  }
  return 0;
}

// Standard output and error to out.txt and err.txt, no terminal.
void toFilesInChild() {
  ::setsid();
  const int null = ::open("/dev/null", O_RDONLY);
  const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(null, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(err, STDERR_FILENO);
}

const std::vector<std::string> kFlushAndRenames = {"fsync", "renameat2", "renameat"};

// The new file is flushed to the disk before its rename only where the
// rename replaces a file; a name that holds nothing is created by a rename
// that refuses to replace one, and where that rename finds the name taken
// (EEXIST) or cannot refuse on this file system (EINVAL), the new file is
// flushed and renamed over it. Each run leaves its whole grid.
TEST(Replacement, TheNewFileIsFlushedOnlyWhereItReplacesAFile) {
  if (const std::string refusal = straceRefusal(); !refusal.empty()) {
    GTEST_SKIP() << refusal;
  }
  struct Case {
    const char* what;
    bool oldFile;
    const char* injected;    // the error of the refusing rename, or ""
    std::vector<int> calls;  // fsync, renameat2, renameat
  };
  const Case cases[] = {
      {"a new file", false, "", {0, 1, 0}},
      {"a replaced file", true, "", {1, 0, 1}},
      {"a name taken meanwhile", false, "EEXIST", {1, 1, 1}},
      {"no refusing rename here", false, "EINVAL", {1, 1, 1}},
  };
  for (const Exe& exe : kBoth) {
    forEachCase(cases, [&](const Case& c) {
      const std::string what = std::string(exe.name) + ", " + c.what;
      ScratchDir dir;
      dir.write("sudotest.txt", kPuzzle);
      if (c.oldFile) {
        dir.write("sudoopl.txt", kOldBytes);
      }
      const std::filesystem::path log = dir.path() / "calls.log";
      std::vector<std::string> arguments = {"-o", log.string(), "-e",
                                            "trace=fsync,renameat,renameat2"};
      if (*c.injected != '\0') {
        arguments.push_back("-e");
        arguments.push_back(std::string("inject=renameat2:error=") + c.injected);
      }
      const RunEnd end = runUnderStrace(exe.path, dir, arguments);
      EXPECT_EQ(end.exitStatus, 0) << what;
      EXPECT_EQ(dir.read("sudoopl.txt"), solutionFileOf(kSolution)) << what;
      EXPECT_EQ(leftNewFiles(dir.path()), std::vector<std::string>{}) << what;
      EXPECT_EQ(callsIn(log, kFlushAndRenames), c.calls) << what;
    });
  }
}

// The same with a real file put at the name while the run waits at its
// rename (strace delays the call): the rename that refuses to replace finds
// it, and the run flushes its new file and replaces the one put there (a
// file of the run's own user, as another run's would be).
TEST(Replacement, AFileThatTakesTheNameBeforeTheRenameIsReplacedAfterAFlush) {
  if (const std::string refusal = straceRefusal(); !refusal.empty()) {
    GTEST_SKIP() << refusal;
  }
  for (const Exe& exe : kBoth) {
    ScratchDir dir;
    dir.write("sudotest.txt", kPuzzle);
    const std::filesystem::path log = dir.path() / "calls.log";
    std::vector<std::string> words =
        straceWords(exe.path, {"-o", log.string(), "-e", "trace=fsync,renameat,renameat2", "-e",
                               "inject=renameat2:delay_enter=1500000"});
    std::vector<char*> argv = argvOf(words);
    const pid_t pid = startRun(exe.path, dir, [&] {
      detachedInChild();
      ::execv(argv[0], argv.data());
      ::_exit(127);
    });
    // The new file is made a few writes before the rename; the name is
    // taken well inside the rename's delay.
    for (int wait = 0; wait < 10000 && leftNewFiles(dir.path()).empty(); ++wait) {
      ::usleep(1000);
    }
    ::usleep(300000);
    dir.write("sudoopl.txt", kOldBytes);
    const RunEnd end = awaitRun(pid);
    EXPECT_EQ(end.exitStatus, 0) << exe.name;
    EXPECT_EQ(dir.read("sudoopl.txt"), solutionFileOf(kSolution)) << exe.name;
    EXPECT_EQ(leftNewFiles(dir.path()), std::vector<std::string>{}) << exe.name;
    EXPECT_EQ(callsIn(log, kFlushAndRenames), (std::vector<int>{1, 1, 1})) << exe.name;
    std::ifstream in(log);
    const std::string calls((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(calls.find("RENAME_NOREPLACE) = -1 EEXIST"), std::string::npos) << calls;
  }
}

// A new file that cannot be made for another reason than a refusal of the
// folder: the run fails with the failure that opening the file itself
// would meet, at the open, and the old file stays byte for byte.
TEST(Replacement, ANewFileThatCannotBeMadeFailsTheRunAndKeepsTheOldFile) {
  if (const std::string refusal = straceRefusal(); !refusal.empty()) {
    GTEST_SKIP() << refusal;
  }
  struct Case {
    const char* error;
    const char* sudokuText;  // the first profile's report, on standard output
    int sudoku2Number;       // the second's, on standard error with no screen
  };
  const Case cases[] = {
      {"ENOSPC", "Too many files", 75}, {"EDQUOT", "Too many files", 75},
      {"EIO", "Device I/O error", 57},  {"EMFILE", "Too many files", 67},
      {"ENFILE", "Too many files", 67},
  };
  for (const Exe& exe : kBoth) {
    const int n = newFileOpenOf(exe.path);
    ASSERT_GT(n, 0) << exe.name;
    forEachCase(cases, [&](const Case& c) {
      const std::string what = std::string(exe.name) + ", " + c.error;
      ScratchDir dir;
      dir.write("sudotest.txt", kPuzzle);
      dir.write("sudoopl.txt", kOldBytes);
      const RunEnd end = runUnderStrace(
          exe.path, dir,
          {"-o", "/dev/null", "-e", "trace=openat", "-e",
           std::string("inject=openat:error=") + c.error + ":when=" + std::to_string(n)},
          toFilesInChild);
      EXPECT_EQ(end.exitStatus, 1) << what;
      EXPECT_EQ(dir.read("sudoopl.txt"), kOldBytes) << what;
      const std::vector<std::string> names = {"err.txt", "out.txt", "sudoopl.txt", "sudotest.txt"};
      EXPECT_EQ(dir.names(), names) << what;
      if (std::string(exe.name) == "sudoku") {
        EXPECT_NE(dir.read("out.txt").find(std::string("\r\n") + c.sudokuText +
                                           " in line No line number in module SUDOKU"),
                  std::string::npos)
            << what << ": " << dir.read("out.txt");
      } else {
        const std::string report = dir.read("err.txt");
        const std::string start = "Error " + std::to_string(c.sudoku2Number) + " at pgm-ctr: ";
        EXPECT_EQ(report.rfind(start, 0), 0u) << what << ": " << report;
        EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << what << ": " << report;
        EXPECT_EQ(report.back(), '\n') << what;
      }
    });
  }
}

// `ulimit -f 0`: the solution file's first bytes pass the limit and fail
// as a full disk, and so do the report and the line on standard error
// after it, which would end the run by SIGXFSZ if it were not ignored to
// the end. Status 1, the old file kept.
TEST(Replacement, NoRoomUnderAFileSizeLimitIsAFailureToTheEnd) {
  for (const Exe& exe : kBoth) {
    for (const bool puzzle : {true, false}) {
      const std::string what = std::string(exe.name) + (puzzle ? "" : ", no puzzle file");
      ScratchDir dir;
      if (puzzle) {
        dir.write("sudotest.txt", kPuzzle);
      }
      dir.write("sudoopl.txt", kOldBytes);
      const pid_t pid = startRun(exe.path, dir, [] {
        toFilesInChild();
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
      });
      const RunEnd end = awaitRun(pid);
      EXPECT_EQ(end.endSignal, 0) << what;
      EXPECT_EQ(end.exitStatus, 1) << what;
      EXPECT_EQ(dir.read("sudoopl.txt"), kOldBytes) << what;
      const std::vector<std::string> names =
          puzzle ? std::vector<std::string>{"err.txt", "out.txt", "sudoopl.txt", "sudotest.txt"}
                 : std::vector<std::string>{"err.txt", "out.txt", "sudoopl.txt"};
      EXPECT_EQ(dir.names(), names) << what;
    }
  }
}

// sudoku2 draws its report on the screen only; with no terminal at all it
// says it on standard error, once, as one line. sudoku keeps its report on
// standard output.
TEST(Replacement, AFailureWithNoScreenIsSaidOnce) {
  struct Case {
    const Exe* exe;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {&kBoth[0],
       "\r\nFile not found in line No line number in module SUDOKU   at address 1C4A:0112\r\n", ""},
      {&kBoth[1], "", "Error 53 at pgm-ctr: 318\n"},
  };
  forEachCase(cases, [&](const Case& c) {
    ScratchDir dir;  // no puzzle file
    const RunEnd end = awaitRun(startRun(c.exe->path, dir, toFilesInChild));
    EXPECT_EQ(end.exitStatus, 1) << c.exe->name;
    EXPECT_EQ(dir.read("out.txt"), c.out) << c.exe->name;
    EXPECT_EQ(dir.read("err.txt"), c.err) << c.exe->name;
  });
}

}  // namespace
}  // namespace sudoku::test
