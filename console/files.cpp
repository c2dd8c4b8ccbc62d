#include "console/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "console/blocking_call.h"
#include "console/failures.h"
#include "console/file_errors.h"

namespace sudoku {

namespace {

[[noreturn]] void raiseRefusal(Profile profile, FileOperation operation, int error, CallSite site) {
  raiseFailure(fileFailure(profile, operation, error), site);
}

// A folder opened only to look names up in it: no right to read it is
// needed, as none is to open a name in it.
#if defined(O_PATH)
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Opens `name` in `folder`. A link at the name is followed as the kernel
// follows it, except in a folder that everyone may write and that keeps
// each name to its owner (sticky, such as /tmp): there only a link of this
// user's own or of the folder's owner is followed, which no one else may
// replace, and any other is refused (EACCES). That is the rule of the
// kernel's own guard (fs.protected_symlinks), kept also where the guard is
// off, so that no other user's link sends the solution file elsewhere.
int openInFolder(int folder, const char* name, int flags, mode_t mode) {
  for (int look = 0; look < 3; ++look) {
    const int fd = ::openat(folder, name, flags | O_NOFOLLOW, mode);
    if (fd >= 0 || errno != ELOOP) {
      return fd;
    }
    struct stat home {};
    struct stat link {};
    if (::fstat(folder, &home) != 0) {
      return -1;
    }
    if (::fstatat(folder, name, &link, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) {
        continue;  // gone since the open: look again
      }
      return -1;
    }
    if (!S_ISLNK(link.st_mode)) {
      continue;  // no longer a link: look again
    }
    const bool shared = (home.st_mode & S_ISVTX) != 0 && (home.st_mode & S_IWOTH) != 0;
    if (shared && link.st_uid != ::geteuid() && link.st_uid != home.st_uid) {
      errno = EACCES;
      return -1;
    }
    return ::openat(folder, name, flags, mode);
  }
  errno = EACCES;  // a name that keeps changing is refused
  return -1;
}

}  // namespace

// ---- reading

InputFile::InputFile(Profile profile, const Waits& waits, FileDescriptor fd, bool regular)
    : profile_(profile),
      waits_(&waits),
      fd_(std::move(fd)),
      regular_(regular),
      buffer_(std::make_unique<char[]>(kBufferSize)) {}

InputFile InputFile::open(Profile profile, const Waits& waits, const char* name, CallSite site) {
  // The read buffer is the open's own allocation: a shortage of memory is
  // this call's failure.
  try {
    return openFile(profile, waits, name, site);
  } catch (const std::bad_alloc&) {
    raiseFailure(FailureNumber::outOfMemory, site);
  }
}

InputFile InputFile::openFile(Profile profile, const Waits& waits, const char* name,
                              CallSite site) {
  // Opening a FIFO waits for its writer.
  if (isFifo(name)) {
    waits.announce();
  }
  FileDescriptor fd(blockingCall(waits, [name] { return ::open(name, O_RDONLY | O_CLOEXEC); }));
  if (!fd.valid()) {
    raiseRefusal(profile, FileOperation::openForReading, errno, site);
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    raiseRefusal(profile, FileOperation::openForReading, errno, site);
  }
  if (S_ISDIR(status.st_mode)) {
    raiseRefusal(profile, FileOperation::openForReading, EISDIR, site);
  }
  return InputFile(profile, waits, std::move(fd), S_ISREG(status.st_mode));
}

bool InputFile::refill(CallSite site) {
  if (!fd_.valid()) {
    return false;
  }
  // Every refill passes the wait check, so that a break also ends a file
  // that never ends (a device that gives bytes for ever).
  if (!regular_ && wouldWait(fd_.get(), POLLIN)) {
    waits_->announce();
  }
  const ssize_t got =
      blockingCall(*waits_, [this] { return ::read(fd_.get(), buffer_.get(), kBufferSize); });
  if (got < 0) {
    raiseRefusal(profile_, FileOperation::read, errno, site);
  }
  if (got == 0) {
    return false;
  }
  setWindow(buffer_.get(), buffer_.get() + got);
  return true;
}

void InputFile::close(CallSite site) {
  if (const int error = fd_.close(); error != 0) {
    raiseRefusal(profile_, FileOperation::read, error, site);
  }
}

// ---- writing

OutputFile::OutputFile(Profile profile, const Waits& waits, FileDescriptor fd, bool regular)
    : profile_(profile), waits_(&waits), fd_(std::move(fd)), regular_(regular) {}

OutputFile::OutputFile(Profile profile, const Waits& waits, FileReplacement replacement)
    : profile_(profile), waits_(&waits), replacement_(std::move(replacement)), regular_(true) {}

OutputFile OutputFile::open(Profile profile, const Waits& waits, const char* name, bool emptyNow,
                            CallSite site) {
  // The new file's name is the open's own allocation: a shortage of memory
  // is this call's failure.
  try {
    return openFile(profile, waits, name, emptyNow, site);
  } catch (const std::bad_alloc&) {
    raiseFailure(FailureNumber::outOfMemory, site);
  }
}

OutputFile OutputFile::openFile(Profile profile, const Waits& waits, const char* name,
                                bool emptyNow, CallSite site) {
  // Opening a FIFO waits for its reader.
  if (isFifo(name)) {
    waits.announce();
  }
  // The folder that holds the name, opened once: every later step looks at
  // the name in it, and the replacement works there alone.
  const std::string_view path(name);
  const std::size_t slash = path.rfind('/');
  const std::string folderPath =
      slash == std::string_view::npos ? "." : std::string(path.substr(0, slash == 0 ? 1 : slash));
  const std::string entry(slash == std::string_view::npos ? path : path.substr(slash + 1));
  FileDescriptor folder(::open(folderPath.c_str(), kFolderFlags));
  if (!folder.valid()) {
    raiseRefusal(profile, FileOperation::openForWriting, errno, site);
  }
  const int at = folder.get();
  const char* base = entry.c_str();
  // The file as it stands, opened once for writing without creating or
  // emptying it: what it is decides how it is written, and a file that the
  // user may not write is refused here as before, never replaced.
  FileDescriptor existing(
      blockingCall(waits, [at, base] { return openInFolder(at, base, O_WRONLY | O_CLOEXEC, 0); }));
  const int probeError = errno;
  if (existing.valid()) {
    struct stat status {};
    const bool regular = ::fstat(existing.get(), &status) == 0 && S_ISREG(status.st_mode);
    // Replaced whole: a regular file with one name, which is the name's own
    // entry in the folder. A file with other names is written in place, so
    // that every name still shows the same file; so is a file reached
    // through a link (its own folder is not known without a second look-up
    // that others may redirect), and a name changed since the open.
    struct stat own {};
    const bool ownEntry = ::fstatat(at, base, &own, AT_SYMLINK_NOFOLLOW) == 0 &&
                          own.st_dev == status.st_dev && own.st_ino == status.st_ino;
    if (regular && status.st_nlink == 1 && ownEntry) {
      int failure = 0;
      if (FileReplacement replacement =
              FileReplacement::begin(folder, base, existing, &status, failure);
          replacement.pending()) {
        return OutputFile(profile, waits, std::move(replacement));
      }
      if (failure != 0) {
        raiseRefusal(profile, FileOperation::openForWriting, failure, site);
      }
    }
    if (emptyNow && regular && ::ftruncate(existing.get(), 0) != 0) {
      raiseRefusal(profile, FileOperation::openForWriting, errno, site);
    }
    return OutputFile(profile, waits, std::move(existing), regular);
  }
  struct stat link {};
  if (probeError == ENOENT && ::fstatat(at, base, &link, AT_SYMLINK_NOFOLLOW) != 0 &&
      errno == ENOENT) {
    int failure = 0;
    FileDescriptor none;
    if (FileReplacement replacement = FileReplacement::begin(folder, base, none, nullptr, failure);
        replacement.pending()) {
      return OutputFile(profile, waits, std::move(replacement));
    }
    if (failure != 0) {
      raiseRefusal(profile, FileOperation::openForWriting, failure, site);
    }
  }
  // Created in place (a dangling link, a folder that takes no new file),
  // or refused as such an open is.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (emptyNow ? O_TRUNC : 0);
  FileDescriptor fd(
      blockingCall(waits, [at, base, flags] { return openInFolder(at, base, flags, 0666); }));
  if (!fd.valid()) {
    raiseRefusal(profile, FileOperation::openForWriting, errno, site);
  }
  struct stat status {};
  const bool regular = ::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode);
  return OutputFile(profile, waits, std::move(fd), regular);
}

void OutputFile::write(std::string_view bytes, CallSite site) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    if (!regular_ && wouldWait(fd(), POLLOUT)) {
      waits_->announce();
    }
    const ssize_t put = blockingCall(
        *waits_, [&] { return ::write(fd(), bytes.data() + written, bytes.size() - written); });
    if (put > 0) {
      written += static_cast<std::size_t>(put);
      continue;
    }
    // Some of the bytes went out and the rest did not fit, or nothing was
    // taken without a reason: the disk is full.
    if (put == 0 || written > 0) {
      raiseFailure(FailureNumber::diskFull, site);
    }
    raiseRefusal(profile_, FileOperation::write, errno, site);
  }
}

void OutputFile::cutContent(CallSite site) {
  if (regular_ && !replacesWhole() && ::ftruncate(fd(), 0) != 0) {
    raiseRefusal(profile_, FileOperation::write, errno, site);
  }
}

void OutputFile::close(CallSite site) {
  if (replacesWhole()) {
    if (const int error = replacement_.commit(); error != 0) {
      raiseRefusal(profile_, FileOperation::write, error, site);
    }
    return;
  }
  if (const int error = fd_.close(); error != 0) {
    raiseRefusal(profile_, FileOperation::write, error, site);
  }
}

void OutputFile::discard() {
  replacement_.abandon();
  fd_.reset();
}

}  // namespace sudoku
