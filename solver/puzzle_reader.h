// Reads the numbers of "sudotest.txt" into the value list: the data end,
// the scanning of one field in each profile, and the loop over the fields.
#pragma once

#include <string>

#include "console/byte_source.h"
#include "console/run_frame.h"
#include "solver/field_number.h"
#include "solver/puzzle_state.h"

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

// Reads numbers from `source` into positions 1, 2, ... of `state.values`
// until the data end and returns the count (at most 81). `checkStatement`
// runs before each pass. An 82nd number fails with 9 in the first profile
// before it is read; the second profile reads and discards it.
int readPuzzleFrom(ByteSource& source, PuzzleState& state, const StatementCheck& checkStatement);

// Opens "sudotest.txt", reads its numbers in order into positions 1, 2, ...
// of `state.values` until the data end, closes it and returns the count.
// Every failure ends the run through raiseFailure.
int readPuzzle(Frame& frame, PuzzleState& state);

}  // namespace sudoku
