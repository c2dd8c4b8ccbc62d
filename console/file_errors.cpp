#include "console/file_errors.h"

#include <array>
#include <cerrno>

#include "console/failures.h"

namespace sudoku {

namespace {

using namespace failure;

// One row per errno: the failure number of each operation. Opening for
// reading and opening for writing differ between the profiles for a
// missing handle and for a full directory, so they have a column each.
struct Refusal {
  int error;
  int openReadFirst;
  int openReadSecond;
  int openWriteFirst;
  int openWriteSecond;
  int read;
  int write;
};

constexpr int kNone = 0;  // the row's errno cannot come from that operation

// clang-format off
constexpr std::array kRefusals{
    //       errno         read/1                 read/2                 write/1                write/2                read                   write
    // Nothing of that name. Creating names a missing directory or a dangling link.
    Refusal{ENOENT,       kFileNotFound,         kFileNotFound,         kPathNotFound,         kPathNotFound,         kNone,                 kNone},
    // A directory on the way is missing or is not one.
    Refusal{ENOTDIR,      kPathNotFound,         kPathNotFound,         kPathNotFound,         kPathNotFound,         kNone,                 kNone},
    Refusal{ELOOP,        kPathNotFound,         kPathNotFound,         kPathNotFound,         kPathNotFound,         kNone,                 kNone},
    Refusal{ENAMETOOLONG, kPathNotFound,         kPathNotFound,         kPathNotFound,         kPathNotFound,         kNone,                 kNone},
    // Access refused: permission bits, a directory of that name.
    Refusal{EACCES,       kPathFileAccessError,  kPathFileAccessError,  kPathFileAccessError,  kPathFileAccessError,  kPathFileAccessError,  kPathFileAccessError},
    Refusal{EPERM,        kPathFileAccessError,  kPathFileAccessError,  kPathFileAccessError,  kPathFileAccessError,  kPathFileAccessError,  kPathFileAccessError},
    Refusal{EISDIR,       kPathFileAccessError,  kPathFileAccessError,  kPathFileAccessError,  kPathFileAccessError,  kPathFileAccessError,  kPathFileAccessError},
    Refusal{EBADF,        kPathFileAccessError,  kPathFileAccessError,  kPathFileAccessError,  kPathFileAccessError,  kPathFileAccessError,  kPathFileAccessError},
    // Held by another process, or a write-protected disk.
    Refusal{ETXTBSY,      kPermissionDenied,     kPermissionDenied,     kPermissionDenied,     kPermissionDenied,     kPermissionDenied,     kPermissionDenied},
    Refusal{EAGAIN,       kPermissionDenied,     kPermissionDenied,     kPermissionDenied,     kPermissionDenied,     kPermissionDenied,     kPermissionDenied},
    Refusal{EROFS,        kPermissionDenied,     kPermissionDenied,     kPermissionDenied,     kPermissionDenied,     kPermissionDenied,     kPermissionDenied},
    // No free handle.
    Refusal{EMFILE,       kFileNotFound,         kTooManyFiles,         kTooManyFiles,         kTooManyFiles,         kNone,                 kNone},
    Refusal{ENFILE,       kFileNotFound,         kTooManyFiles,         kTooManyFiles,         kTooManyFiles,         kNone,                 kNone},
    // A full disk: when creating, a full directory.
    Refusal{ENOSPC,       kFileNotFound,         kFileNotFound,         kTooManyFiles,         kPathFileAccessError,  kDeviceIoError,        kDiskFull},
    Refusal{EDQUOT,       kFileNotFound,         kFileNotFound,         kTooManyFiles,         kPathFileAccessError,  kDeviceIoError,        kDiskFull},
    Refusal{EFBIG,        kFileNotFound,         kFileNotFound,         kTooManyFiles,         kTooManyFiles,         kDeviceIoError,        kDiskFull},
    // No memory for the file's record.
    Refusal{ENOMEM,       kOutOfMemory,          kOutOfMemory,          kOutOfMemory,          kOutOfMemory,          kOutOfMemory,          kOutOfMemory},
    // The disk system's own faults.
    Refusal{EIO,          kDeviceIoError,        kDeviceIoError,        kDeviceIoError,        kDeviceIoError,        kDeviceIoError,        kDeviceIoError},
    Refusal{ENXIO,        kDeviceUnavailable,    kDeviceUnavailable,    kDeviceUnavailable,    kDeviceUnavailable,    kDeviceUnavailable,    kDeviceUnavailable},
    Refusal{ENODEV,       kDeviceUnavailable,    kDeviceUnavailable,    kDeviceUnavailable,    kDeviceUnavailable,    kDeviceUnavailable,    kDeviceUnavailable},
    Refusal{ENOMEDIUM,    kDiskNotReady,         kDiskNotReady,         kDiskNotReady,         kDiskNotReady,         kDiskNotReady,         kDiskNotReady},
    Refusal{EMEDIUMTYPE,  kDiskMediaError,       kDiskMediaError,       kDiskMediaError,       kDiskMediaError,       kDiskMediaError,       kDiskMediaError},
};
// Any other refusal.
constexpr Refusal kOtherRefusal{0, kFileNotFound, kFileNotFound, kTooManyFiles, kTooManyFiles, kDeviceIoError, kDeviceIoError};
// clang-format on

int columnOf(const Refusal& row, Profile profile, FileOperation operation) {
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

int fileFailure(Profile profile, FileOperation operation, int error) {
  for (const Refusal& row : kRefusals) {
    if (row.error == error) {
      const int number = columnOf(row, profile, operation);
      if (number != kNone) {
        return number;
      }
      break;
    }
  }
  return columnOf(kOtherRefusal, profile, operation);
}

}  // namespace sudoku
