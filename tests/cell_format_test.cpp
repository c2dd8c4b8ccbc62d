// The number text of a cell in both profiles, at every boundary of the
// plain, overflow and exponential forms.
#include "program/cell_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/case_table.h"

namespace sudoku::test {
namespace {

struct Case {
  float value;
  const char* first;
  const char* second;
};

// Both profiles over one table; the texts are the number texts alone.
const Case kCases[] = {
    {0.0f, "0", "0"},
    {-0.0f, "0", "0"},
    {7.0f, "7", "7"},
    {3.7f, "4", "4"},
    {2.5f, "3", "3"},
    {0.5f, "1", "1"},
    {0.4f, "0", "0"},
    {0.04f, "0", "0"},
    {2.4999998f, "2", "2"},  // decided on the exact single, not on 2.5
    {-0.4f, "-", "%-0"},
    {-0.5f, "%-1", "%-1"},
    {-3.0f, "%-3", "%-3"},
    {9.4f, "9", "9"},
    {9.5f, "%10", "%10"},
    {10.0f, "%10", "%10"},
    {999.0f, "%999", "%999"},
    {-99.0f, "%-99", "%-99"},
    // The plain form's last widths: five digits, or a minus and four.
    {99999.0f, "%99999", "%99999"},
    {99999.4921875f, "%99999", "%99999"},
    {-9999.0f, "%-9999", "%-9999"},
    // One step further the first profile writes the exponential form.
    {99999.5f, "%1E+05", "%100000"},
    {-9999.5f, "%%-1E+04", "%-10000"},
    {1.5E+05f, "%2E+05", "%150000"},
    {2.5E+05f, "%3E+05", "%250000"},
    {2.4999998E+05f, "%2E+05", "%250000"},  // m rounds up, d does not
    {9.5E+05f, "%1E+06", "%950000"},
    {1.23456E+05f, "%1E+05", "%123456"},
    {-1.23456E+05f, "%%-1E+05", "%-123456"},
    {-1E+04f, "%%-1E+04", "%-10000"},
    {1E+10f, "%1E+10", "%10000000000"},
    // The single nearest to 1E+19 lies below it; the second profile writes
    // it in full.
    {1E+19f, "%1E+19", "%9999999980506447872"},
    {1E+20f, "%1E+20", "%1E+20"},
    {-1E+20f, "%%-1E+20", "%-1E+20"},
    {3.4E+38f, "%3E+38", "%3E+38"},
    {-3.4028235E+38f, "%%-3E+38", "%-3E+38"},
};

TEST(CellFormat, NumberTextsOfBothProfiles) {
  forEachCase(kCases, [&](const Case& c) {
    EXPECT_EQ(formatCell(Profile::first, c.value, kFileField), std::string(c.first) + " ")
        << "first profile, value " << c.value;
    EXPECT_EQ(formatCell(Profile::second, c.value, kFileField), std::string(c.second) + " ")
        << "second profile, value " << c.value;
  });
}

TEST(CellFormat, PatternAddsItsBlanks) {
  for (const Profile profile : {Profile::first, Profile::second}) {
    EXPECT_EQ(formatCell(profile, 7.0f, kScreenField), "7  ");
    EXPECT_EQ(formatCell(profile, 7.0f, kFileField), "7 ");
    EXPECT_EQ(formatCell(profile, 10.0f, kScreenField), "%10  ");
  }
}

TEST(CellFormat, WholeValuesAtTheEdgeOfTheSingleRoundingStep) {
  // Half a unit above the largest five-digit number rounds up in either
  // profile; just below half does not.
  const float justBelowHalf = std::nextafter(99999.5f, 0.0f);
  EXPECT_EQ(formatCell(Profile::first, justBelowHalf, kFileField), "%99999 ");
  EXPECT_EQ(formatCell(Profile::second, justBelowHalf, kFileField), "%99999 ");
  // A value that only just reaches 1E+19 as a single gets the exponential
  // form in the second profile.
  const float firstAtLeast = std::nextafter(1E+19f, 2E+19f);
  EXPECT_EQ(formatCell(Profile::second, firstAtLeast, kFileField), "%1E+19 ");
}

// The second profile writes whole numbers in full below 1E+19: over singles
// spread across that range (every 4096th bit pattern, and the powers of two
// where a double's or an integer's exactness ends), its digits are the
// exact decimal value that printf gives.
TEST(CellFormat, WholeDigitsAreTheExactDecimalValue) {
  std::vector<float> values;
  for (std::uint32_t bits = std::bit_cast<std::uint32_t>(9.5f);
       bits < std::bit_cast<std::uint32_t>(1E+19f); bits += 4096) {
    values.push_back(std::bit_cast<float>(bits));
  }
  for (const float power : {0x1p24f, 0x1p53f, 0x1p63f}) {
    values.insert(values.end(),
                  {std::nextafter(power, 0.0f), power, std::nextafter(power, 1E+20f)});
  }
  std::vector<std::string> wrong;
  for (const float value : values) {
    char digits[64];
    std::snprintf(digits, sizeof digits, "%%%.0f ", std::round(static_cast<double>(value)));
    if (formatCell(Profile::second, value, kFileField) != digits) {
      wrong.push_back(digits);
    }
  }
  EXPECT_EQ(wrong, std::vector<std::string>{}) << "of " << values.size();
}

}  // namespace
}  // namespace sudoku::test
