// Access to the program's two files in the current directory: the puzzle
// file read through a small buffer, and the solution file written in whole
// pieces. Every refusal of the operating system ends the run with the
// failure number of file_errors.h and the CallSite of the calling operation.
#pragma once

#include <memory>
#include <string_view>

#include "console/blocking_call.h"
#include "console/byte_source.h"
#include "console/call_sites.h"
#include "console/file_descriptor.h"
#include "console/file_replacement.h"
#include "console/profile.h"

namespace sudoku {

// A file open for reading. Move-only; the destructor closes it. Opening and
// reading are blocking calls (blocking_call.h) made with the waits handed
// to open, which must outlive the file: a break ends their wait.
class InputFile final : public ByteSource {
 public:
  static constexpr int kBufferSize = 4096;

  // Opens `name` for reading. A directory of that name is refused like a
  // file without access (75); a shortage of memory for the read buffer is
  // failure 7 at `site`.
  static InputFile open(Profile profile, const Waits& waits, const char* name, CallSite site);

  InputFile(InputFile&& other) noexcept = default;
  InputFile& operator=(InputFile&& other) noexcept = default;

  // Closes the file; a refused close raises its failure.
  void close(CallSite site);

 protected:
  bool refill(CallSite site) override;

 private:
  static InputFile openFile(Profile profile, const Waits& waits, const char* name, CallSite site);
  InputFile(Profile profile, const Waits& waits, FileDescriptor fd, bool regular);
  Profile profile_;
  const Waits* waits_;
  FileDescriptor fd_;
  bool regular_;  // a plain file, whose reads never wait
  std::unique_ptr<char[]> buffer_;
};

// A file open for writing. Move-only; the destructor closes it without
// reporting anything. Opening and writing are blocking calls made with the
// waits handed to open, which must outlive the file.
//
// A regular file with a single name, which is the name's own entry in its
// folder, and a file that is missing, are replaced whole: the bytes go to a
// new file beside it, which takes its place at the close, so that the old
// content stays until then and every other end leaves it as it was
// (file_replacement.h). A FIFO, a device, a terminal, a file with other
// names, a file reached through a link, and a file in a folder that refuses
// a new file are written in place. In a sticky folder that everyone may
// write (/tmp), a link of another user than this one or the folder's owner
// is not followed: it is refused as a file without access.
class OutputFile {
 public:
  OutputFile() = default;

  // Opens `name` for writing only. Every refusal is the one that opening
  // the file itself for writing, created when missing, meets; so is a
  // failure to make the new file other than the folder's refusal (a full
  // disk, no free handle), which leaves the old file whole. With
  // `emptyNow` a file written in place is emptied at once; otherwise it
  // keeps its content until cutContent. A shortage of memory for the new
  // file's name is failure 7 at `site`.
  static OutputFile open(Profile profile, const Waits& waits, const char* name, bool emptyNow,
                         CallSite site);

  OutputFile(OutputFile&& other) noexcept = default;
  OutputFile& operator=(OutputFile&& other) noexcept = default;

  // Whether the file is replaced whole at the close.
  bool replacesWhole() const { return replacement_.pending(); }

  // Appends `bytes`. When the system takes fewer bytes than asked, the run
  // ends with failure 61; the bytes it took stay in the file.
  void write(std::string_view bytes, CallSite site);

  // Cuts away the old content of a file written in place. A file that
  // cannot be cut, such as a device, is left alone; a replacement starts
  // empty.
  void cutContent(CallSite site);

  // Closes the file, putting a replacement in place of the old file; the
  // descriptor is released even when the close reports a failure, which is
  // then raised (a replacement is then removed and the old file stays).
  void close(CallSite site);

  // Ends without the close: a replacement is removed and the old file stays
  // as it was; a file written in place is closed with what it holds.
  void discard();

 private:
  static OutputFile openFile(Profile profile, const Waits& waits, const char* name, bool emptyNow,
                             CallSite site);
  OutputFile(Profile profile, const Waits& waits, FileDescriptor fd, bool regular);
  OutputFile(Profile profile, const Waits& waits, FileReplacement replacement);
  int fd() const { return replacement_.pending() ? replacement_.fd() : fd_.get(); }

  Profile profile_ = Profile::first;
  const Waits* waits_ = &kNoWaits;
  FileDescriptor fd_;
  FileReplacement replacement_;
  bool regular_ = false;
};

}  // namespace sudoku
