#include "console/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "console/failures.h"
#include "console/file_errors.h"

namespace sudoku {

namespace {

[[noreturn]] void raiseRefusal(Profile profile, FileOperation operation, int error, CallSite site) {
  raiseFailure(fileFailure(profile, operation, error), site);
}

void closeDescriptor(int fd) {
  if (fd >= 0) {
    ::close(fd);
  }
}

}  // namespace

// ---- reading

InputFile::InputFile(Profile profile, int fd)
    : profile_(profile), fd_(fd), buffer_(std::make_unique<char[]>(kBufferSize)) {}

InputFile InputFile::open(Profile profile, const char* name, CallSite site) {
  int fd = -1;
  do {
    fd = ::open(name, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    raiseRefusal(profile, FileOperation::openForReading, errno, site);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    closeDescriptor(fd);
    raiseRefusal(profile, FileOperation::openForReading, error, site);
  }
  if (S_ISDIR(status.st_mode)) {
    closeDescriptor(fd);
    raiseRefusal(profile, FileOperation::openForReading, EISDIR, site);
  }
  return InputFile(profile, fd);
}

InputFile::InputFile(InputFile&& other) noexcept
    : ByteSource(other),
      profile_(other.profile_),
      fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    closeDescriptor(fd_);
    ByteSource::operator=(other);
    profile_ = other.profile_;
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
  }
  return *this;
}

InputFile::~InputFile() {
  closeDescriptor(fd_);
}

bool InputFile::refill(CallSite site) {
  if (fd_ < 0) {
    return false;
  }
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.get(), kBufferSize);
    if (got > 0) {
      setWindow(buffer_.get(), buffer_.get() + got);
      return true;
    }
    if (got == 0) {
      return false;
    }
    if (errno != EINTR) {
      raiseRefusal(profile_, FileOperation::read, errno, site);
    }
  }
}

void InputFile::close(CallSite site) {
  const int fd = std::exchange(fd_, -1);
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
    raiseRefusal(profile_, FileOperation::read, errno, site);
  }
}

// ---- writing

OutputFile::OutputFile(Profile profile, int fd, bool regular)
    : profile_(profile), fd_(fd), regular_(regular) {}

OutputFile OutputFile::open(Profile profile, const char* name, bool emptyNow, CallSite site) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (emptyNow ? O_TRUNC : 0);
  int fd = -1;
  do {
    fd = ::open(name, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    raiseRefusal(profile, FileOperation::openForWriting, errno, site);
  }
  struct stat status {};
  const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  return OutputFile(profile, fd, regular);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : profile_(other.profile_), fd_(std::exchange(other.fd_, -1)), regular_(other.regular_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    closeDescriptor(fd_);
    profile_ = other.profile_;
    fd_ = std::exchange(other.fd_, -1);
    regular_ = other.regular_;
  }
  return *this;
}

OutputFile::~OutputFile() {
  closeDescriptor(fd_);
}

void OutputFile::write(std::string_view bytes, CallSite site) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t put = ::write(fd_, bytes.data() + written, bytes.size() - written);
    if (put > 0) {
      written += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) {
      continue;
    }
    // Some of the bytes went out and the rest did not fit, or nothing was
    // taken without a reason: the disk is full.
    if (put == 0 || written > 0) {
      raiseFailure(failure::kDiskFull, site);
    }
    raiseRefusal(profile_, FileOperation::write, errno, site);
  }
}

void OutputFile::cutContent(CallSite site) {
  if (regular_ && ::ftruncate(fd_, 0) != 0) {
    raiseRefusal(profile_, FileOperation::write, errno, site);
  }
}

void OutputFile::close(CallSite site) {
  const int fd = std::exchange(fd_, -1);
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
    raiseRefusal(profile_, FileOperation::write, errno, site);
  }
}

void ignoreFileSizeSignal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace sudoku
