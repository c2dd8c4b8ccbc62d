// Scanning the puzzle data into fields in both profiles: separators, line
// ends, the bytes with a role, the data end, the count of numbers, and
// fields far longer than what is kept of them.
#include "program/puzzle_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "console/failures.h"
#include "tests/case_table.h"
#include "tests/test_puzzles.h"

namespace sudoku::test {
namespace {

using Values = std::vector<float>;

// The numbers read (count and the values of positions 1 to count), or the
// failure the data ends the run with.
struct Outcome {
  Values values;
  int failure = 0;
  CallSite site = CallSite::openPuzzle;
  Values stored;  // with a failure: the positions stored before it
};

Outcome readBytes(Profile profile, ByteSource& source) {
  PuzzleState state(profile);
  const StatementCheck noCheck;
  Outcome out;
  int count = 0;
  try {
    count = readPuzzleFrom(source, state, noCheck);
  } catch (const RunEnd& end) {
    out.failure = numberOf(end.number);
    out.site = *end.site;
    const auto last = std::find_if(state.values.rbegin(), state.values.rend() - 1,
                                   [](float v) { return v != 0; });
    out.stored.assign(state.values.begin() + 1, last.base());
    return out;
  }
  out.values.assign(state.values.begin() + 1, state.values.begin() + 1 + count);
  // Nothing beyond the count was stored.
  for (int p = count + 1; p <= kLastPosition; ++p) {
    EXPECT_EQ(state.values[p], 0.0f) << "position " << p;
  }
  return out;
}

Outcome readBytes(Profile profile, const std::string& bytes) {
  MemorySource source(bytes);
  return readBytes(profile, source);
}

struct Expected {
  Values values;
  int failure = 0;
};
Expected fails(int number) {
  return Expected{{}, number};
}

struct Case {
  const char* what;
  std::string bytes;
  Expected first;
  Expected second;
};

void expectCases(const std::vector<Case>& cases) {
  forEachCase(cases, [&](const Case& c) {
    for (const Profile profile : {Profile::first, Profile::second}) {
      const Expected& want = profile == Profile::first ? c.first : c.second;
      const Outcome got = readBytes(profile, c.bytes);
      const char* name = profile == Profile::first ? "first" : "second";
      EXPECT_EQ(got.failure, want.failure) << name << " profile: " << c.what;
      EXPECT_EQ(got.values, want.values) << name << " profile: " << c.what;
    }
  });
}

std::string nineLines(const std::string& separator, const std::string& lineEnd) {
  std::string text;
  for (int row = 0; row < 9; ++row) {
    for (int column = 0; column < 9; ++column) {
      text += std::to_string((row + column) % 9 + 1);
      text += column < 8 ? separator : lineEnd;
    }
  }
  return text;
}

Values nineLineValues() {
  Values values;
  for (int row = 0; row < 9; ++row) {
    for (int column = 0; column < 9; ++column) {
      values.push_back(static_cast<float>((row + column) % 9 + 1));
    }
  }
  return values;
}

TEST(PuzzleReader, WholePuzzlesInEverySeparatorStyle) {
  const Values all = nineLineValues();
  std::string withoutLastLineEnd = nineLines(" ", "\r\n");
  withoutLastLineEnd.resize(withoutLastLineEnd.size() - 2);
  std::vector<Case> cases = {
      {"blanks and CR LF", nineLines(" ", "\r\n"), {all}, {all}},
      {"commas and CR LF", nineLines(",", "\r\n"), {all}, {all}},
      {"one number a line", nineLines("\r\n", "\r\n"), {all}, {all}},
      {"no line end at the end", withoutLastLineEnd, {all}, {all}},
      {"blanks at the line ends", nineLines(" ", "   \r\n"), {all}, {all}},
      {"an end-of-text mark after the last line",
       nineLines(" ", "\r\n") + "\x1A"
                                "5 5 5",
       {all},
       {all}},
  };
  expectCases(cases);
}

TEST(PuzzleReader, MoreThan81Numbers) {
  // First profile: failure 9 before the 82nd number is read (this one
  // would fail with 6 if it were read). Second: it is read and discarded.
  const std::string grid = nineLines(" ", "\r\n");
  for (const std::string& extra : {std::string("1E39"), std::string("\r\n")}) {
    const Outcome first = readBytes(Profile::first, grid + extra);
    EXPECT_EQ(first.failure, numberOf(FailureNumber::subscriptOutOfRange));
    EXPECT_EQ(first.site, CallSite::storeNumber);
    EXPECT_EQ(first.stored, nineLineValues());
    const Outcome second = readBytes(Profile::second, grid + extra);
    EXPECT_EQ(second.failure, 0);
    EXPECT_EQ(second.values, nineLineValues());
  }
  // An empty line between two rows is the 82nd number in the first profile.
  std::string withEmptyLine = grid;
  withEmptyLine.insert(19, "\r\n");  // after the first line
  EXPECT_EQ(readBytes(Profile::first, withEmptyLine).failure,
            numberOf(FailureNumber::subscriptOutOfRange));
  Values shifted = nineLineValues();
  shifted.insert(shifted.begin() + 9, 0.0f);
  shifted.pop_back();
  EXPECT_EQ(readBytes(Profile::second, withEmptyLine).values, shifted);
  // Every line ending in a comma: ten numbers a line, 9 within the ninth.
  const Outcome commas = readBytes(Profile::first, nineLines(",", ",\r\n"));
  EXPECT_EQ(commas.failure, numberOf(FailureNumber::subscriptOutOfRange));
}

TEST(PuzzleReader, SeparatorsAndLineEnds) {
  expectCases({
      {"two commas enclose a 0", "1,,2", {{1, 0, 2}}, {{1, 0, 2}}},
      {"a comma at the line end gives an extra 0", "1,\r\n2", {{1, 0, 2}}, {{1, 0, 2}}},
      {"an empty line is a 0", "1\r\n\r\n2", {{1, 0, 2}}, {{1, 0, 2}}},
      {"a line of blanks is a 0", "1\r\n   \r\n2", {{1, 0, 2}}, {{1, 0, 2}}},
      {"blanks around a comma", "1 , 2", {{1, 2}}, {{1, 2}}},
      {"a CR alone ends a field", "1\r2", {{1, 2}}, {{1, 2}}},
      {"an LF without CR merges two numbers", "3\n0", {{30}}, {{30}}},
      {"a blank before the LF separates again", "3 \n0", {{3, 0}}, {{3, 0}}},
      {"a tab joins digits", "1\t2", {{12}}, {{12}}},
      {"a tab before a number", "\t5 6", {{5, 6}}, {{5, 6}}},
      {"a tab before the line end", "5\t\r\n6", {{5, 6}}, {{5, 6}}},
      {"blank, tab, line end", "5 \t\r\n6", {{5, 0, 6}}, {{5, 6}}},
      {"LF, CR, LF", "5\n\r\n6", {{56}}, {{5, 6}}},
      {"NUL inside a field",
       std::string("5\0"
                   "6",
                   3),
       {{56}},
       {{5}}},
      {"quotes are ordinary characters", "\"5\" 6", {{0, 6}}, {{0, 6}}},
  });
}

TEST(PuzzleReader, DataEnd) {
  expectCases({
      {"an empty file", "", {{}}, {{}}},
      {"an end-of-text mark first",
       "\x1A"
       "1 2 3",
       {{}},
       {{}}},
      {"an end-of-text mark inside a field",
       "12\x1A"
       "3",
       {{12}},
       {{12}}},
      {"a comma as the last byte", "1,2,", {{1, 2}}, {{1, 2}}},
      {"blanks after the last number", "1 2   ", {{1, 2}}, {{1, 2}}},
      {"blanks after the last comma", "1,2,   ", fails(62), fails(62)},
      {"a last line of blanks", "1 2\r\n   ", fails(62), fails(62)},
      {"blanks before an end-of-text mark",
       "1,  \x1A"
       "2",
       fails(62), fails(62)},
      {"blanks only", "     ", fails(62), fails(62)},
  });
  const Outcome pastEnd = readBytes(Profile::second, "1,2,   ");
  EXPECT_EQ(pastEnd.site, CallSite::readNumber);
  EXPECT_EQ(pastEnd.stored, (Values{1, 2}));
}

TEST(PuzzleReader, FieldFailuresNameTheNumberRead) {
  expectCases({
      {"a type mismatch", "1 1.5% 3", fails(13), {{1, 1.5f, 3}}},
      {"an overflow", "1E39", fails(6), {{FLT_MAX}}},
  });
  EXPECT_EQ(readBytes(Profile::first, "1E39").site, CallSite::readNumber);
}

TEST(PuzzleReader, LongFields) {
  // 300 digits: one field in the first profile, of which 255 count; the
  // second profile takes 255 and leaves the other 45 for the next field.
  const std::string digits = std::string(254, '0') + "5" + std::string(44, '0') + "3";
  expectCases({
      {"300 digits", digits, {{5}}, {{5, 3}}},
      {"300 digits and a comma", digits + ",7", {{5, 7}}, {{5, 3, 7}}},
      // The second profile's handling after a full field skips blanks,
      // tabs and LFs, then takes one comma.
      {"a field of 255 and a comma",
       "&H" + std::string(253, '0') + " \t\n,4",
       {{0, 0, 4}},
       {{0, 4}}},
  });
}

// Bytes made on the fly, never held: a lead-in, then `fill` repeated for
// `length` bytes, then a tail.
class GeneratedSource final : public ByteSource {
 public:
  GeneratedSource(std::string lead, char fill, std::size_t length, std::string tail)
      : lead_(std::move(lead)), tail_(std::move(tail)), chunk_(64 * 1024, fill), left_(length) {}

 protected:
  bool refill(CallSite) override {
    if (stage_ == 0) {
      stage_ = 1;
      if (!lead_.empty()) {
        setWindow(lead_.data(), lead_.data() + lead_.size());
        return true;
      }
    }
    if (stage_ == 1 && left_ > 0) {
      const std::size_t n = std::min(left_, chunk_.size());
      left_ -= n;
      setWindow(chunk_.data(), chunk_.data() + n);
      return true;
    }
    if (stage_ == 1) {
      stage_ = 2;
      if (!tail_.empty()) {
        setWindow(tail_.data(), tail_.data() + tail_.size());
        return true;
      }
    }
    return false;
  }

 private:
  std::string lead_;
  std::string tail_;
  std::string chunk_;
  std::size_t left_;
  int stage_ = 0;
};

TEST(PuzzleReader, HugeFieldsAndRunsOfBlanks) {
  const std::size_t length = kSanitized ? (2u << 20) : (16u << 20);
  {
    GeneratedSource source("1.", '0', length, " 7");
    EXPECT_EQ(readBytes(Profile::first, source).values, (Values{1, 7}));
  }
  {
    // The second profile cuts it into fields of 255: the count stays at 81.
    GeneratedSource source("", '0', length, "");
    const Outcome second = readBytes(Profile::second, source);
    EXPECT_EQ(second.failure, 0);
    EXPECT_EQ(second.values, Values(81, 0.0f));
  }
  for (const Profile profile : {Profile::first, Profile::second}) {
    GeneratedSource blanks("", ' ', length, "");
    EXPECT_EQ(readBytes(profile, blanks).failure, numberOf(FailureNumber::inputPastEnd));
    GeneratedSource blanksThenNumber("", ' ', length, "9");
    EXPECT_EQ(readBytes(profile, blanksThenNumber).values, (Values{9}));
  }
}

// Ends once, then has more bytes, as a terminal or a growing file might.
class EndsOnceSource final : public ByteSource {
 protected:
  bool refill(CallSite) override {
    ++calls_;
    if (calls_ == 1) {
      setWindow(first_, first_ + 2);
      return true;
    }
    if (calls_ == 2) {
      return false;
    }
    setWindow(later_, later_ + 2);
    return true;
  }

 private:
  const char* first_ = "1 ";
  const char* later_ = "2 ";
  int calls_ = 0;
};

TEST(PuzzleReader, DataEndStaysOnceMet) {
  for (const Profile profile : {Profile::first, Profile::second}) {
    EndsOnceSource source;
    EXPECT_EQ(readBytes(profile, source).values, (Values{1}));
  }
}

TEST(PuzzleReader, StatementCheckRunsBeforeEachNumber) {
  // A break taken at the third check ends the reading after two numbers.
  volatile std::sig_atomic_t always = 1;
  int checks = 0;
  StatementCheck check;
  check.install(always, [&] {
    if (++checks == 3) {
      raiseBreak();
    }
  });
  PuzzleState state(Profile::first);
  MemorySource source("1 2 3 4");
  try {
    readPuzzleFrom(source, state, check);
    ADD_FAILURE() << "the break did not end the reading";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.kind, EndKind::broken);
  }
  EXPECT_EQ(checks, 3);
  EXPECT_EQ(state.values[2], 2.0f);
  EXPECT_EQ(state.values[3], 0.0f);
}

}  // namespace
}  // namespace sudoku::test
