#include "program/puzzle_scanner.h"

#include "console/failures.h"
#include "program/field_number.h"

namespace sudoku {

namespace {

constexpr int kBlank = 0x20;
constexpr int kTab = 0x09;
constexpr int kLineFeed = 0x0A;
constexpr int kCarriageReturn = 0x0D;
constexpr int kComma = 0x2C;
constexpr int kNul = 0x00;
constexpr int kEndOfText = 0x1A;
constexpr int kFull = -2;  // second profile: the field holds 255 characters

constexpr CallSite kRead = CallSite::readNumber;

// A CR is consumed with a directly following LF.
void consumeLineEnd(PuzzleScanner& in) {
  in.skip();
  if (in.peek(kRead) == kLineFeed) {
    in.skip();
  }
}

// After a field that ended at a blank (or the data end, or a full field):
// skips what the profile skips, then takes a comma or a line end.
void consumeSeparator(PuzzleScanner& in, bool alsoTabsAndLineFeeds) {
  for (int c = in.peek(kRead);
       c == kBlank || (alsoTabsAndLineFeeds && (c == kTab || c == kLineFeed)); c = in.peek(kRead)) {
    in.skip();
  }
  const int c = in.peek(kRead);
  if (c == kComma) {
    in.skip();
  } else if (c == kCarriageReturn) {
    consumeLineEnd(in);
  }
}

// First profile: a field ends at a comma, a blank, a CR or the data end. A
// NUL is dropped; an LF stays in the field, and a CR right after an LF is
// dropped. Leading tabs and LFs are not kept, as the number syntax skips
// them; of the rest only the examined characters are kept.
void collectFirst(PuzzleScanner& in, std::string& field) {
  bool afterLineFeed = false;
  int c = in.peek(kRead);
  for (; c != PuzzleScanner::kDataEnd && c != kComma && c != kBlank; c = in.peek(kRead)) {
    if (c == kCarriageReturn && !afterLineFeed) {
      break;
    }
    in.skip();
    afterLineFeed = c == kLineFeed;
    if (c == kNul || c == kCarriageReturn) {
      continue;
    }
    if (field.empty() && (c == kTab || c == kLineFeed)) {
      continue;
    }
    if (field.size() < kExaminedFieldLength) {
      field.push_back(static_cast<char>(c));
    }
  }
  if (c == kComma) {
    in.skip();
  } else if (c == kCarriageReturn) {
    consumeLineEnd(in);
  } else {
    consumeSeparator(in, false);
  }
}

// Second profile: tabs and LFs are dropped, a CR always ends the field, a
// NUL is an ordinary character, and the field holds at most 255 characters.
void collectSecond(PuzzleScanner& in, std::string& field) {
  int c = in.peek(kRead);
  for (; c != PuzzleScanner::kDataEnd && c != kComma && c != kBlank && c != kCarriageReturn;
       c = in.peek(kRead)) {
    if (c == kTab || c == kLineFeed) {
      in.skip();
      continue;
    }
    if (field.size() == kExaminedFieldLength) {
      c = kFull;  // this character is left for the next field
      break;
    }
    in.skip();
    field.push_back(static_cast<char>(c));
  }
  if (c == kComma) {
    in.skip();
  } else if (c == kCarriageReturn) {
    consumeLineEnd(in);
  } else if (c == kBlank || c == kFull) {
    consumeSeparator(in, true);
  }
}

}  // namespace

PuzzleScanner::PuzzleScanner(Profile profile, ByteSource& source)
    : profile_(profile), source_(source) {
  field_.reserve(kExaminedFieldLength);
}

int PuzzleScanner::peek(CallSite site) {
  if (ended_) {
    return kDataEnd;
  }
  const int c = source_.peek(site);
  if (c == ByteSource::kNoByte || c == kEndOfText) {
    ended_ = true;
    return kDataEnd;
  }
  return c;
}

bool puzzleAtEnd(PuzzleScanner& scanner) {
  return scanner.peek(CallSite::puzzleAtEnd) == PuzzleScanner::kDataEnd;
}

float PuzzleScanner::readNumberField() {
  int c = peek(kRead);
  while (c == kBlank) {
    skip();
    c = peek(kRead);
  }
  if (c == kDataEnd) {
    raiseFailure(FailureNumber::inputPastEnd, kRead);
  }
  field_.clear();
  if (profile_ == Profile::first) {
    collectFirst(*this, field_);
  } else {
    collectSecond(*this, field_);
  }
  return parseFieldNumber(profile_, field_);
}

}  // namespace sudoku
