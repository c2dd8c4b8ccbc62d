// The scanning of "sudotest.txt": the data end, and one field read in each
// profile's way up to its number.
#pragma once

#include <string>

#include "console/byte_source.h"
#include "console/call_sites.h"
#include "console/profile.h"

namespace sudoku {

// The reader's place in the puzzle data. The data ends at the physical end
// of the bytes or at the first end-of-text mark (1Ah), which is never
// consumed; once met, the end stays for every later test and read.
//
// Memory stays constant whatever the length of a field: only the characters
// that the number syntax examines are kept.
class PuzzleScanner {
 public:
  static constexpr int kDataEnd = -1;

  PuzzleScanner(Profile profile, ByteSource& source);

  Profile profile() const { return profile_; }

  // The next byte of the data, or kDataEnd. Reads name the CallSite `site`.
  int peek(CallSite site);
  void skip() { source_.skip(); }

  // Reads one field and returns its value (parseFieldNumber). Fails with 62
  // when the data ends while blanks are skipped before the field.
  float readNumberField();

 private:
  Profile profile_;
  ByteSource& source_;
  bool ended_ = false;
  std::string field_;  // the characters of the field being read that are examined
};

// Whether the data end has been reached; tested before each number.
bool puzzleAtEnd(PuzzleScanner& scanner);

}  // namespace sudoku
