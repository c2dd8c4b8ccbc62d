#include "console/file_replacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "console/signals.h"

namespace sudoku {

namespace {

// How many names of its own a run tries before it gives up and writes in
// place: a name is taken only by a leftover of an earlier run of this
// process number.
constexpr int kNameAttempts = 100;

// The file that `name` stands for: the name itself, or the final target of
// a link to it. Empty when that cannot be found out.
std::string targetOf(const char* name) {
  struct stat link {};
  if (::lstat(name, &link) != 0 || !S_ISLNK(link.st_mode)) {
    return name;
  }
  char resolved[PATH_MAX];
  if (::realpath(name, resolved) == nullptr) {
    return "";
  }
  return resolved;
}

// ".NAME.PID.N.new" in the folder of `target`.
std::string newNameBeside(const std::string& target, int attempt) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) +
         ".new";
}

// The new file takes the old one's owner and group, when they differ from
// its own, and then its permission bits (a change of owner clears some).
bool takeOwnerAndBits(int fd, const struct stat& old) {
  struct stat made {};
  if (::fstat(fd, &made) != 0) {
    return false;
  }
  if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0;
}

}  // namespace

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : fd_(std::move(other.fd_)),
      newPath_(std::move(other.newPath_)),
      targetPath_(std::move(other.targetPath_)) {}

FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept {
  if (this != &other) {
    abandon();
    fd_ = std::move(other.fd_);
    newPath_ = std::move(other.newPath_);
    targetPath_ = std::move(other.targetPath_);
  }
  return *this;
}

FileReplacement FileReplacement::begin(const char* name, const struct stat* old) {
  FileReplacement replacement;
  const std::string target = targetOf(name);
  if (target.empty()) {
    return replacement;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string path = newNameBeside(target, attempt);
    int fd = -1;
    int error = 0;
    {
      // The name is armed before the file exists and disarmed only once it
      // is gone, with every signal held back meanwhile: no end of the
      // process leaves it behind.
      signals::HeldSignals held;
      if (!signals::armFileRemoval(path.c_str())) {
        return replacement;
      }
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  old != nullptr ? 0600 : 0666);
      if (fd < 0) {
        error = errno;
        signals::disarmFileRemoval();
      }
    }
    if (fd < 0) {
      if (error == EEXIST) {
        continue;
      }
      return replacement;  // the folder takes no new file
    }
    replacement.fd_ = FileDescriptor(fd);
    replacement.newPath_ = std::move(path);
    replacement.targetPath_ = target;
    if (old != nullptr && !takeOwnerAndBits(fd, *old)) {
      replacement.abandon();
    }
    return replacement;
  }
  return replacement;
}

int FileReplacement::commit() {
  if (!pending()) {
    return 0;
  }
  // Flushed before the rename: after a crash of the machine the name holds
  // the old bytes or the whole new ones, never an empty file. A file system
  // that offers no flush is no reason to keep the old file.
  if (::fsync(fd_.get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
    const int error = errno;
    abandon();
    return error;
  }
  if (const int error = fd_.close(); error != 0) {
    abandon();
    return error;
  }
  signals::HeldSignals held;
  if (::rename(newPath_.c_str(), targetPath_.c_str()) != 0) {
    const int error = errno;
    ::unlink(newPath_.c_str());
    signals::disarmFileRemoval();
    newPath_.clear();
    return error;
  }
  signals::disarmFileRemoval();
  newPath_.clear();
  return 0;
}

void FileReplacement::abandon() {
  if (newPath_.empty()) {
    return;
  }
  fd_.reset();
  ::unlink(newPath_.c_str());
  signals::disarmFileRemoval();
  newPath_.clear();
}

}  // namespace sudoku
