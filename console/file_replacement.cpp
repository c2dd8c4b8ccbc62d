#include "console/file_replacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "console/signals.h"

namespace sudoku {

namespace {

// How many names of its own a run tries before it gives up and writes in
// place: a name is taken only by a leftover of an earlier run of this
// process number.
constexpr int kNameAttempts = 100;

// ".NAME.PID.N.new", beside NAME.
std::string newNameBeside(const std::string& name, int attempt) {
  return "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".new";
}

// The folder's refusals, where the file is written in place as it always
// was; any other failure to make the new file ends the run.
bool isRefusal(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// The new file takes the old one's owner and group, when they differ from
// its own, and then its permission bits (a change of owner clears some).
bool takeOwnerAndBits(int fd, const struct stat& made, const struct stat& old) {
  if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0;
}

}  // namespace

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : folder_(std::move(other.folder_)),
      oldFile_(std::move(other.oldFile_)),
      fd_(std::move(other.fd_)),
      name_(std::move(other.name_)),
      newName_(std::exchange(other.newName_, std::string())),
      hadOld_(other.hadOld_),
      oldDevice_(other.oldDevice_),
      oldInode_(other.oldInode_),
      owner_(other.owner_),
      group_(other.group_),
      newDevice_(other.newDevice_),
      newInode_(other.newInode_) {}

FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept {
  if (this != &other) {
    abandon();
    folder_ = std::move(other.folder_);
    oldFile_ = std::move(other.oldFile_);
    fd_ = std::move(other.fd_);
    name_ = std::move(other.name_);
    newName_ = std::exchange(other.newName_, std::string());
    hadOld_ = other.hadOld_;
    oldDevice_ = other.oldDevice_;
    oldInode_ = other.oldInode_;
    owner_ = other.owner_;
    group_ = other.group_;
    newDevice_ = other.newDevice_;
    newInode_ = other.newInode_;
  }
  return *this;
}

FileReplacement FileReplacement::begin(FileDescriptor& folder, const char* name,
                                       FileDescriptor& oldFile, const struct stat* old,
                                       int& failure) {
  failure = 0;
  FileReplacement replacement;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string newName = newNameBeside(name, attempt);
    int fd = -1;
    int error = 0;
    {
      // The name is armed before the file exists and disarmed only once it
      // is gone, with every signal held back meanwhile: no end of the
      // process leaves it behind.
      signals::HeldSignals held;
      if (!signals::armFileRemoval(folder.get(), newName.c_str())) {
        return replacement;
      }
      // O_EXCL with O_NOFOLLOW: a name that someone put in the folder
      // first, a link too, is never opened.
      fd = ::openat(folder.get(), newName.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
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
      failure = isRefusal(error) ? 0 : error;
      return replacement;
    }
    FileDescriptor made(fd);
    struct stat status {};
    // A new file that cannot take the old one's owner (a user's run on
    // another user's file) is given up: the old file is written in place,
    // as it always was.
    const bool statusKnown = ::fstat(fd, &status) == 0;
    if (!statusKnown || (old != nullptr && !takeOwnerAndBits(fd, status, *old))) {
      failure = statusKnown ? 0 : errno;
      made.reset();
      ::unlinkat(folder.get(), newName.c_str(), 0);
      signals::disarmFileRemoval();
      return replacement;
    }
    replacement.fd_ = std::move(made);
    replacement.newName_ = std::move(newName);
    replacement.name_ = name;
    replacement.folder_ = std::move(folder);
    replacement.oldFile_ = std::move(oldFile);
    replacement.hadOld_ = old != nullptr;
    if (old != nullptr) {
      replacement.oldDevice_ = old->st_dev;
      replacement.oldInode_ = old->st_ino;
    }
    const struct stat& owner = old != nullptr ? *old : status;
    replacement.owner_ = owner.st_uid;
    replacement.group_ = owner.st_gid;
    replacement.newDevice_ = status.st_dev;
    replacement.newInode_ = status.st_ino;
    return replacement;
  }
  return replacement;
}

// What the name holds now, looked at without following a link. The old
// file, or nothing, is replaced; so is a regular file of the new file's
// owner and group, which took the old one's place as this run would (a run
// at once with this one): replacing it is what a later run does too. A
// link, a folder or another user's file was put there by someone else.
bool FileReplacement::nameMayBeReplaced() const {
  struct stat now {};
  if (::fstatat(folder_.get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT;
  }
  if (hadOld_ && S_ISREG(now.st_mode) && now.st_dev == oldDevice_ && now.st_ino == oldInode_) {
    return true;
  }
  return S_ISREG(now.st_mode) && now.st_uid == owner_ && now.st_gid == group_;
}

// A file system that offers no flush is no reason to keep the old file.
int FileReplacement::flush(int fd) {
  if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
    return errno;
  }
  return 0;
}

// The new file, closed already, opened again by its name for its flush: it
// must still be the file this run made.
int FileReplacement::flushByName() {
  FileDescriptor made(::openat(folder_.get(), newName_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!made.valid()) {
    return errno;
  }
  struct stat status {};
  if (::fstat(made.get(), &status) != 0) {
    return errno;
  }
  if (status.st_dev != newDevice_ || status.st_ino != newInode_) {
    return EACCES;
  }
  return flush(made.get());
}

// The new file reaches the disk before its rename only where the rename
// replaces a file: the flush keeps the old file's content across a power
// loss (the name holds the old bytes or the whole new ones, never an empty
// file). Where the name holds nothing there is nothing to keep, and the
// programs that create a file (sort -o, cp, install, a compiler) do not
// flush it either: the name is then made by a rename that refuses to
// replace anything, and only when a file took the name meanwhile (or the
// file system cannot refuse) is the new file flushed and renamed over it.
int FileReplacement::commit() {
  if (!pending()) {
    return 0;
  }
  if (hadOld_) {
    if (const int error = flush(fd_.get()); error != 0) {
      abandon();
      return error;
    }
  }
  if (const int error = fd_.close(); error != 0) {
    abandon();
    return error;
  }
  if (!nameMayBeReplaced()) {
    abandon();
    return EACCES;
  }
  signals::HeldSignals held;
  if (const int error = rename(); error != 0) {
    ::unlinkat(folder_.get(), newName_.c_str(), 0);
    signals::disarmFileRemoval();
    newName_.clear();
    folder_.reset();
    oldFile_.reset();
    return error;
  }
  signals::disarmFileRemoval();
  newName_.clear();
  folder_.reset();
  oldFile_.reset();
  return 0;
}

// renameat replaces the entry itself: a link put at the name since the look
// before it is replaced, its target left alone.
int FileReplacement::rename() {
  if (!hadOld_) {
    if (::renameat2(folder_.get(), newName_.c_str(), folder_.get(), name_.c_str(),
                    RENAME_NOREPLACE) == 0) {
      return 0;
    }
    if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) {
      return errno;
    }
    if (const int error = flushByName(); error != 0) {
      return error;
    }
    if (!nameMayBeReplaced()) {
      return EACCES;
    }
  }
  if (::renameat(folder_.get(), newName_.c_str(), folder_.get(), name_.c_str()) != 0) {
    return errno;
  }
  return 0;
}

void FileReplacement::abandon() {
  if (newName_.empty()) {
    return;
  }
  fd_.reset();
  ::unlinkat(folder_.get(), newName_.c_str(), 0);
  signals::disarmFileRemoval();
  newName_.clear();
  folder_.reset();
  oldFile_.reset();
}

}  // namespace sudoku
