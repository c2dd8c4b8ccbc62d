#include "console/file_errors.h"

#include <array>
#include <cerrno>

#include "console/failures.h"

namespace sudoku {

namespace {

using enum FailureNumber;

// One row per errno: the failure number of each operation. Opening for
// reading and opening for writing differ between the profiles for a
// missing handle and for a full directory, so they have a column each.
struct Refusal {
  int error;
  FailureNumber openReadFirst;
  FailureNumber openReadSecond;
  FailureNumber openWriteFirst;
  FailureNumber openWriteSecond;
  FailureNumber read;
  FailureNumber write;
};

constexpr FailureNumber kNone{};  // the row's errno cannot come from that operation

// clang-format off
constexpr std::array kRefusals{
    //       errno         read/1                 read/2                 write/1                write/2                read                   write
    // Nothing of that name. Creating names a missing directory or a dangling link.
    Refusal{ENOENT,       fileNotFound,          fileNotFound,          pathNotFound,          pathNotFound,          kNone,                 kNone},
    // A directory on the way is missing or is not one.
    Refusal{ENOTDIR,      pathNotFound,          pathNotFound,          pathNotFound,          pathNotFound,          kNone,                 kNone},
    Refusal{ELOOP,        pathNotFound,          pathNotFound,          pathNotFound,          pathNotFound,          kNone,                 kNone},
    Refusal{ENAMETOOLONG, pathNotFound,          pathNotFound,          pathNotFound,          pathNotFound,          kNone,                 kNone},
    // Access refused: permission bits, a directory of that name.
    Refusal{EACCES,       pathFileAccessError,   pathFileAccessError,   pathFileAccessError,   pathFileAccessError,   pathFileAccessError,   pathFileAccessError},
    Refusal{EPERM,        pathFileAccessError,   pathFileAccessError,   pathFileAccessError,   pathFileAccessError,   pathFileAccessError,   pathFileAccessError},
    Refusal{EISDIR,       pathFileAccessError,   pathFileAccessError,   pathFileAccessError,   pathFileAccessError,   pathFileAccessError,   pathFileAccessError},
    Refusal{EBADF,        pathFileAccessError,   pathFileAccessError,   pathFileAccessError,   pathFileAccessError,   pathFileAccessError,   pathFileAccessError},
    // Held by another process, or a write-protected disk.
    Refusal{ETXTBSY,      permissionDenied,      permissionDenied,      permissionDenied,      permissionDenied,      permissionDenied,      permissionDenied},
    Refusal{EAGAIN,       permissionDenied,      permissionDenied,      permissionDenied,      permissionDenied,      permissionDenied,      permissionDenied},
    Refusal{EROFS,        permissionDenied,      permissionDenied,      permissionDenied,      permissionDenied,      permissionDenied,      permissionDenied},
    // No free handle.
    Refusal{EMFILE,       fileNotFound,          tooManyFiles,          tooManyFiles,          tooManyFiles,          kNone,                 kNone},
    Refusal{ENFILE,       fileNotFound,          tooManyFiles,          tooManyFiles,          tooManyFiles,          kNone,                 kNone},
    // A full disk: when creating, a full directory.
    Refusal{ENOSPC,       fileNotFound,          fileNotFound,          tooManyFiles,          pathFileAccessError,   deviceIoError,         diskFull},
    Refusal{EDQUOT,       fileNotFound,          fileNotFound,          tooManyFiles,          pathFileAccessError,   deviceIoError,         diskFull},
    Refusal{EFBIG,        fileNotFound,          fileNotFound,          tooManyFiles,          tooManyFiles,          deviceIoError,         diskFull},
    // No memory for the file's record.
    Refusal{ENOMEM,       outOfMemory,           outOfMemory,           outOfMemory,           outOfMemory,           outOfMemory,           outOfMemory},
    // The disk system's own faults.
    Refusal{EIO,          deviceIoError,         deviceIoError,         deviceIoError,         deviceIoError,         deviceIoError,         deviceIoError},
    Refusal{ENXIO,        deviceUnavailable,     deviceUnavailable,     deviceUnavailable,     deviceUnavailable,     deviceUnavailable,     deviceUnavailable},
    Refusal{ENODEV,       deviceUnavailable,     deviceUnavailable,     deviceUnavailable,     deviceUnavailable,     deviceUnavailable,     deviceUnavailable},
    Refusal{ENOMEDIUM,    diskNotReady,          diskNotReady,          diskNotReady,          diskNotReady,          diskNotReady,          diskNotReady},
    Refusal{EMEDIUMTYPE,  diskMediaError,        diskMediaError,        diskMediaError,        diskMediaError,        diskMediaError,        diskMediaError},
};
// Any other refusal.
constexpr Refusal kOtherRefusal{0, fileNotFound,  fileNotFound,  tooManyFiles,  tooManyFiles,  deviceIoError,  deviceIoError};
// clang-format on

FailureNumber columnOf(const Refusal& row, Profile profile, FileOperation operation) {
  const bool first = profile == Profile::first;
  switch (operation) {
    case FileOperation::openForReading:
      return first ? row.openReadFirst : row.openReadSecond;
    case FileOperation::openForWriting:
      return first ? row.openWriteFirst : row.openWriteSecond;
    case FileOperation::read:
      return row.read;
    case FileOperation::write:
      return row.write;
  }
  return kNone;
}

}  // namespace

FailureNumber fileFailure(Profile profile, FileOperation operation, int error) {
  for (const Refusal& row : kRefusals) {
    if (row.error == error) {
      const FailureNumber number = columnOf(row, profile, operation);
      if (number != kNone) {
        return number;
      }
      break;
    }
  }
  return columnOf(kOtherRefusal, profile, operation);
}

}  // namespace sudoku
