// A new file that replaces an existing regular file whole: made beside it
// under a name of its own, it takes the old file's place only when it is
// complete, so that every earlier end leaves the old file as it was.
//
// Why no step can be sent to another file, by anyone who may change names
// in the folder (a shared folder such as /tmp): every step works in one
// folder, held open by a descriptor since before the old file was opened,
// on names in it, and none looks a path up again. The new file is created
// there with O_EXCL | O_NOFOLLOW, so a name put there first is never
// opened; owner and bits come from fstat of the old file's own descriptor,
// never from a name; the rename and the removal act on the entries
// themselves and follow no link; and the old file is replaced only where
// it is the name's own entry (the caller checks it after the open), which
// is checked again before the rename, with the old file held open so that
// its inode number cannot be another's.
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

  // Makes the new file that is to replace `name` (a name without a slash)
  // in the folder open as `folder`. `oldFile` is the file opened through
  // that name, whose own entry it is (not a link to it), and `old` its
  // status (fstat); or `oldFile` holds nothing and `old` is null when the
  // name is missing. The new file gets the old one's owner and permission
  // bits (a new file the bits a created file gets).
  //
  // On success the result is pending and owns `folder` and `oldFile`
  // (held open to the rename, so that no other file can have its inode
  // number meanwhile). Otherwise both stay with the caller and the result
  // is not pending; `failure` then
  // tells what to do: 0 when the folder refuses the new file (EACCES, EPERM,
  // EROFS), the owner cannot be kept or no name of its own is free, so that
  // the caller writes in place; otherwise the errno of the failure (a full
  // disk, no free handle, ...), which ends the run with the old file whole.
  static FileReplacement begin(FileDescriptor& folder, const char* name, FileDescriptor& oldFile,
                               const struct stat* old, int& failure);

  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&& other) noexcept;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() { abandon(); }

  bool pending() const { return !newName_.empty(); }
  // The new file's descriptor, open for writing.
  int fd() const { return fd_.get(); }

  // Puts the complete new file in place of the old one: it is closed and
  // renamed over the old name, its bytes flushed to the disk first where a
  // file is replaced (a name that holds nothing is only created). The
  // name must still be the old file, be missing, or be a regular file of
  // the same owner and group as the new file (another run's replacement);
  // anything else put there meanwhile (a link, another user's file) is left
  // alone and refused as EACCES. Returns 0, or the errno of the refusal, in
  // which case the new file is removed and the name keeps what it holds.
  int commit();
  // Removes the new file; the old one stays as it was.
  void abandon();

 private:
  bool nameMayBeReplaced() const;
  static int flush(int fd);
  int flushByName();
  int rename();

  FileDescriptor folder_;
  FileDescriptor oldFile_;
  FileDescriptor fd_;
  std::string name_;
  std::string newName_;
  bool hadOld_ = false;
  dev_t oldDevice_ = 0;
  ino_t oldInode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  dev_t newDevice_ = 0;
  ino_t newInode_ = 0;
};

}  // namespace sudoku
