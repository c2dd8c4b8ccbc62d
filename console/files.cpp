#include "console/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

#include "console/blocking_call.h"
#include "console/failures.h"
#include "console/file_errors.h"

namespace sudoku {

namespace {

[[noreturn]] void raiseRefusal(Profile profile, FileOperation operation, int error, CallSite site) {
  raiseFailure(fileFailure(profile, operation, error), site);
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
  // The file as it stands, opened for writing without creating or emptying
  // it: what it is decides how it is written, and a file that the user may
  // not write is refused here as before, never replaced.
  FileDescriptor existing(
      blockingCall(waits, [name] { return ::open(name, O_WRONLY | O_CLOEXEC); }));
  const int probeError = errno;
  if (existing.valid()) {
    struct stat status {};
    const bool regular = ::fstat(existing.get(), &status) == 0 && S_ISREG(status.st_mode);
    // A file with other names is written in place, so that every name
    // still shows the same file.
    if (regular && status.st_nlink == 1) {
      if (FileReplacement replacement = FileReplacement::begin(name, &status);
          replacement.pending()) {
        return OutputFile(profile, waits, std::move(replacement));
      }
    }
    if (emptyNow && regular && ::ftruncate(existing.get(), 0) != 0) {
      raiseRefusal(profile, FileOperation::openForWriting, errno, site);
    }
    return OutputFile(profile, waits, std::move(existing), regular);
  }
  struct stat link {};
  if (probeError == ENOENT && ::lstat(name, &link) != 0) {
    if (FileReplacement replacement = FileReplacement::begin(name, nullptr);
        replacement.pending()) {
      return OutputFile(profile, waits, std::move(replacement));
    }
  }
  // Created in place (a dangling link, a folder that takes no new file),
  // or refused as such an open is.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (emptyNow ? O_TRUNC : 0);
  FileDescriptor fd(blockingCall(waits, [name, flags] { return ::open(name, flags, 0666); }));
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
