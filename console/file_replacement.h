// A new file that replaces an existing regular file whole: made beside it
// under a name of its own, it takes the old file's place only when it is
// complete, so that every earlier end leaves the old file as it was.
#pragma once

#include <sys/stat.h>

#include <string>

#include "console/file_descriptor.h"

namespace sudoku {

// Move-only. While pending, the new file's name is armed for removal by a
// signal that ends the process (signals.h), and the destructor removes it.
class FileReplacement {
 public:
  FileReplacement() = default;

  // Makes the new file that is to replace `name`: `old` describes the file
  // now there (a regular file with one name, reached through `name`, which
  // may be a link), or is null when there is none. The new file gets the old
  // one's owner and permission bits (a new file the bits a created file
  // gets). When the folder takes no new file, or the owner cannot be kept,
  // nothing is made and the result is not pending: the caller then writes in
  // place.
  static FileReplacement begin(const char* name, const struct stat* old);

  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&& other) noexcept;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() { abandon(); }

  bool pending() const { return !newPath_.empty(); }
  // The new file's descriptor, open for writing.
  int fd() const { return fd_.get(); }

  // Puts the complete new file in place of the old one: its bytes are
  // flushed to the disk, it is closed and renamed over the old name (the
  // target of a link). Returns 0, or the errno of the refusal, in which
  // case the new file is removed and the old one stays.
  int commit();
  // Removes the new file; the old one stays as it was.
  void abandon();

 private:
  FileDescriptor fd_;
  std::string newPath_;
  std::string targetPath_;
};

}  // namespace sudoku
