// The number syntax of one field in both profiles: decimal rounding, the
// "&" bases, the type characters and the failures 6 and 13.
#include "program/field_number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "console/failures.h"
#include "tests/case_table.h"
#include "tests/test_puzzles.h"

namespace sudoku::test {
namespace {

// A value, or the failure number the field ends the run with.
struct Outcome {
  float value = 0;
  int failure = 0;
};
Outcome fails(int number) {
  return Outcome{0, number};
}
Outcome is(float value) {
  return Outcome{value, 0};
}

Outcome parse(Profile profile, std::string_view field) {
  try {
    return is(parseFieldNumber(profile, field));
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.site, CallSite::readNumber);
    return fails(numberOf(end.number));
  }
}

bool sameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Case {
  std::string field;
  Outcome first;
  Outcome second;
};

void expectCase(const Case& c) {
  for (const Profile profile : {Profile::first, Profile::second}) {
    const Outcome want = profile == Profile::first ? c.first : c.second;
    const Outcome got = parse(profile, c.field);
    const char* name = profile == Profile::first ? "first" : "second";
    EXPECT_EQ(got.failure, want.failure) << name << " profile, field \"" << c.field << '"';
    if (want.failure == 0 && got.failure == 0) {
      EXPECT_TRUE(sameBits(got.value, want.value))
          << name << " profile, field \"" << c.field << "\": " << got.value << " instead of "
          << want.value;
    }
  }
}

TEST(FieldNumber, DecimalSyntax) {
  const Case cases[] = {
      {"1.5", is(1.5f), is(1.5f)},
      {"-3", is(-3), is(-3)},
      {"+7", is(7), is(7)},
      {"1e1", is(10), is(10)},
      {"1D2", is(100), is(100)},
      {"1d-2", is(0.01f), is(0.01f)},
      {".5", is(0.5f), is(0.5f)},
      {"-.5E1", is(-5), is(-5)},
      {"5E", is(5), is(5)},
      {"5E+", is(5), is(5)},
      {"5-3", is(5), is(5)},
      {"5x", is(5), is(5)},
      {"1.2.3", is(1.2f), is(1.2f)},
      {"x5", is(0), is(0)},
      {"\"5\"", is(0), is(0)},
      {"", is(0), is(0)},
      {"E5", is(0), is(0)},
      {"-", is(0), is(0)},
      // Tabs and LFs inside a decimal number are ignored, also in the exponent.
      {"1\t2", is(12), is(12)},
      {"\t\n1\n.\t5\nE\t1", is(15), is(15)},
      // A NUL ends the number.
      {std::string("5\0"
                   "6",
                   3),
       is(5), is(5)},
  };
  forEachCase(cases, [&](const Case& c) { expectCase(c); });
}

TEST(FieldNumber, DecimalValueIsCorrectlyRoundedAndZeroIsPositive) {
  const Case cases[] = {
      {"-0", is(0.0f), is(0.0f)},
      {"-0.000", is(0.0f), is(0.0f)},
      {"0.1", is(0.1f), is(0.1f)},
      {"16777217", is(16777216.0f), is(16777216.0f)},  // the tie goes to the even single
      {"16777219", is(16777220.0f), is(16777220.0f)},
      // Through the double first: just above the halfway point between 1 and
      // the next single, the double is that halfway point, which then ties
      // to 1.
      {"1.00000005960464478", is(1.0f), is(1.0f)},
      {"1.0000000596046449", is(1.0000001f), is(1.0000001f)},
      // Only 18 significant digits count: with the 19th the double would
      // lie above the halfway point and the single would round up.
      {"1.000000059604644887", is(1.0f), is(1.0f)},
      {"1.00000005960464489", is(1.0000001f), is(1.0000001f)},
      // Digits beyond the 18th still shift the scale.
      {"1234567890123456789012", is(1.23456789012345678e21f), is(1.23456789012345678e21f)},
      {"0.000000000000000000000000000000000001", is(1e-36f), is(1e-36f)},
      // An exponent of any length: only the magnitude counts.
      {"1E-000000000000000000000000000000000003", is(0.001f), is(0.001f)},
      {"0.0001E+00000000000000000000000000000000000042", is(1e38f), is(1e38f)},
      // Below the smallest normal single: the nearest single, subnormal or 0.
      {"1E-40", is(static_cast<float>(1e-40)), is(static_cast<float>(1e-40))},
      {"1E-50", is(0.0f), is(0.0f)},
      {"-1E-50", is(0.0f), is(0.0f)},
      {"1E-99999999999999999999", is(0.0f), is(0.0f)},
  };
  forEachCase(cases, [&](const Case& c) { expectCase(c); });
}

TEST(FieldNumber, RoundingEdgesGoThroughTheDouble) {
  const Case cases[] = {
      // Each of these lies within half a double's step of a point halfway
      // between two singles: the double is that halfway point, and the tie
      // goes to the even single. Rounded straight to single, each would
      // come out one single away (the value in the comment).
      {"1.00000017881393432", is(0x1.000004p0f), is(0x1.000004p0f)},  // 0x1.000002p0
      {"16777217.0000000001", is(16777216.0f), is(16777216.0f)},      // 16777218
      {"2.10194769648722560E-45", is(0x1p-148f), is(0x1p-148f)},      // 0x1p-149
      {"7.00649232162408536E-46", is(0.0f), is(0.0f)},                // 0x1p-149
      {"3.40282356779733661E38", fails(6), is(FLT_MAX)},              // FLT_MAX
      {"-3.40282356779733661E38", fails(6), is(-FLT_MAX)},            // -FLT_MAX
      // The edges of the subnormal singles.
      {"1.1754942807573643E-38", is(0x1p-126f), is(0x1p-126f)},  // halfway: up to the normal
      {"1.17549428E-38", is(0x1.fffffcp-127f), is(0x1.fffffcp-127f)},
      {"1.40129846432481707E-45", is(0x1p-149f), is(0x1p-149f)},
      {"1E-45", is(0x1p-149f), is(0x1p-149f)},
      {"7E-46", is(0.0f), is(0.0f)},
      // Beyond the double range: infinity or 0, whatever the digits.
      {"1E309", fails(6), is(FLT_MAX)},
      {"-1E309", fails(6), is(-FLT_MAX)},
      {"999999999999999999E291", fails(6), is(FLT_MAX)},
      {"0.000000000000000000001E330", fails(6), is(FLT_MAX)},
      {"1E-400", is(0.0f), is(0.0f)},
      {"-1E-400", is(0.0f), is(0.0f)},
      {"123456789012345678E-341", is(0.0f), is(0.0f)},
      {"100000000000000000000000E-424", is(0.0f), is(0.0f)},
      {"4.9406564584124654E-324", is(0.0f), is(0.0f)},  // the smallest double
      // Where 15 digits and the exact powers of ten end.
      {"1E22", is(0x1.0f0cfp73f), is(0x1.0f0cfp73f)},
      {"1E23", is(0x1.52d02cp76f), is(0x1.52d02cp76f)},
      {"9007199254740993", is(0x1p53f), is(0x1p53f)},
      {"123456789012345", is(123456789012345.0f), is(123456789012345.0f)},
      {"1234567890123456E-16", is(0.1234567890123456f), is(0.1234567890123456f)},
  };
  forEachCase(cases, [&](const Case& c) { expectCase(c); });
}

TEST(FieldNumber, AgreesWithTheLibrarysRoundingThroughTheDouble) {
  // Short decimals take a quicker way to the double than long ones; both
  // must land where the library's correctly rounded conversion does.
  std::mt19937 random(20261223);
  std::uniform_int_distribution<int> digitCount(1, 18);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> exponent(-60, 45);
  const int rounds = kSanitized ? 2000 : 20000;
  for (int round = 0; round < rounds; ++round) {
    std::string field;
    const int count = digitCount(random);
    for (int i = 0; i < count; ++i) {
      field += static_cast<char>('0' + digit(random));
    }
    if (round % 3 == 0) {
      field.insert(field.size() / 2, ".");
    }
    field += "E" + std::to_string(exponent(random));
    const double library = std::strtod(field.c_str(), nullptr);
    if (std::fabs(library) >= 0x1.ffffffp127) {
      continue;
    }
    float single = std::fabs(library) > FLT_MAX ? FLT_MAX : static_cast<float>(library);
    single = single == 0 ? 0.0f : single;
    expectCase({field, is(single), is(single)});
  }
}

TEST(FieldNumber, BeyondTheSingleRange) {
  // The first profile fails with 6; the second takes the largest single
  // with the number's sign and goes on.
  const Case cases[] = {
      {"1E39", fails(6), is(FLT_MAX)},
      {"-1E39", fails(6), is(-FLT_MAX)},
      {"1E99999999999999999999", fails(6), is(FLT_MAX)},
      {"3.4028235E38", is(FLT_MAX), is(FLT_MAX)},
      {"3.40282356E38", is(FLT_MAX), is(FLT_MAX)},  // rounds down to the largest
      {"3.4028236E38", fails(6), is(FLT_MAX)},
      {"0.00000E99999", is(0), is(0)},
  };
  forEachCase(cases, [&](const Case& c) { expectCase(c); });
}

TEST(FieldNumber, HexadecimalOctalAndBaseTwo) {
  const Case cases[] = {
      {"&H9", is(9), is(9)},
      {"&17", is(15), is(15)},
      {"&O17", is(15), is(15)},
      {"&o17", is(15), is(15)},
      {"&hFf", is(255), is(255)},
      {"&HFg", is(15), is(15)},
      {"&H-10", is(-16), is(-16)},
      {"&H", is(0), is(0)},
      {"&", is(0), is(0)},
      {"&8", is(0), is(0)},
      {"&H\t1", is(0), is(0)},  // nothing is ignored after "&"
      // Up to FFFF a signed 16-bit integer, above it a signed 32-bit one.
      {"&HFFFF", is(-1), is(-1)},
      {"&H8000", is(-32768), is(-32768)},
      {"&H10000", is(65536), is(65536)},
      {"&HFFFFFFFF", is(-1), is(-1)},
      {"&H80000000", is(-2147483648.0f), is(-2147483648.0f)},
      {"&177777", is(-1), is(-1)},
      // The second profile never reads a number with a leading 0 as negative.
      {"&H0FFFF", is(-1), is(65535)},
      {"&H0FFFFFFFF", is(-1), is(4294967295.0f)},
      {"&O0177777", is(-1), is(65535)},
      // Only the second profile knows "&B" and "&Q".
      {"&B101", is(0), is(5)},
      {"&b0111", is(0), is(7)},
      {"&B2", is(0), is(0)},
      {"&Q17", is(0), is(15)},
      {"&q17", is(0), is(15)},
      // More than 32 bits: held like a number beyond the single range.
      {"&H100000000", fails(6), is(FLT_MAX)},
      {"&H-100000000", fails(6), is(-FLT_MAX)},
      {"&H000000000000FFFFFFFF", is(-1), is(4294967295.0f)},
      {"&O37777777777", is(-1), is(-1)},
      {"&O40000000000", fails(6), is(FLT_MAX)},
  };
  forEachCase(cases, [&](const Case& c) { expectCase(c); });
}

TEST(FieldNumber, TypeCharactersOfTheFirstProfile) {
  // The second profile has no type characters: they end the number.
  const Case cases[] = {
      {"9%", is(9), is(9)},
      {"5!", is(5), is(5)},
      {"5#", is(5), is(5)},
      {"1.5!", is(1.5f), is(1.5f)},
      {"1.5%", fails(13), is(1.5f)},
      {"1.5\t\n%", fails(13), is(1.5f)},
      {"1E2%", fails(13), is(100)},
      {"1.%", fails(13), is(1)},
      {"5E%", fails(13), is(5)},
      {"32767%", is(32767), is(32767)},
      {"-32768%", is(-32768), is(-32768)},
      {"00000000000000000000032767%", is(32767), is(32767)},
      {"32768%", fails(13), is(32768)},
      {"-32769%", fails(13), is(-32769)},
      {"2147483647&", is(2147483647.0f), is(2147483647.0f)},
      {"-2147483648&", is(-2147483648.0f), is(-2147483648.0f)},
      {"2147483648&", fails(13), is(2147483648.0f)},
      {"5&H1", is(5), is(5)},
      {"%", fails(13), is(0)},
      {"-&", fails(13), is(0)},
      {"&HFFFF%", is(-1), is(-1)},
      {"&H10000%", fails(13), is(65536)},
      {"&H7FFFFFFF&", is(2147483647.0f), is(2147483647.0f)},
      {"&H80000000&", fails(13), is(-2147483648.0f)},
      {"&H%", fails(13), is(0)},
      {"&HF!", is(15), is(15)},
      {"1E39%", fails(6), is(FLT_MAX)},
  };
  forEachCase(cases, [&](const Case& c) { expectCase(c); });
}

TEST(FieldNumber, OnlyTheFirst255CharactersAreExamined) {
  // Counted from the first character that is not a blank, tab or LF.
  const std::string zeros(254, '0');
  expectCase({"\t\n\t" + zeros + "5" + "7", is(5), is(5)});
  expectCase({zeros + "7%", is(7), is(7)});  // the type character is the 256th
  expectCase({"1." + std::string(253, '0') + "1", is(1), is(1)});
}

}  // namespace
}  // namespace sudoku::test
