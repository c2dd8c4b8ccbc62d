// The one table that turns the operating system's refusals (errno values)
// into the program's failure numbers, per file operation and profile.
#pragma once

#include "console/failures.h"
#include "console/profile.h"

namespace sudoku {

enum class FileOperation : unsigned char {
  openForReading,  // "sudotest.txt"
  openForWriting,  // "sudoopl.txt", created when missing
  read,
  write,  // writing out, cutting the old content, closing after writes
};

// The failure number for a refusal with errno `error`. A write that puts
// fewer bytes on the disk than asked is failure 61 whatever the errno.
FailureNumber fileFailure(Profile profile, FileOperation operation, int error);

}  // namespace sudoku
