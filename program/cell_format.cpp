#include "program/cell_format.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sudoku {

namespace {

constexpr char kOverflowMark = '%';

// From this magnitude on the second profile writes the exponential form.
constexpr double kSecondProfileExponentialFrom = 1e19;

// Whole numbers below this are held exactly in 64 bits.
constexpr double kTwoTo64 = 18446744073709551616.0;

// The decimal digits of a whole number held exactly in a double. Below 2^64
// the number converts to an integer exactly and its digits are the same
// as printf's "%.0f" (the exact decimal value), at a fraction of the cost:
// every cell of a run comes here up to three times.
std::string wholeDigits(double whole) {
  char text[48];
  if (whole < kTwoTo64) {
    const auto end = std::to_chars(text, text + sizeof text, static_cast<std::uint64_t>(whole)).ptr;
    return std::string(text, end);
  }
  std::snprintf(text, sizeof text, "%.0f", whole);
  return text;
}

// |v| brought to one significant digit, an exact half going away from zero:
// "dE+ee". The decision is made on the exact value: its first two
// significant digits, printed exactly and without rounding, settle it.
std::string exponentialText(double magnitude) {
  char exact[80];
  // Every single of 1E+04 or more has at most 39 significant digits, so
  // 50 digits after the first print it without any rounding.
  std::snprintf(exact, sizeof exact, "%.50e", magnitude);
  int digit = exact[0] - '0';
  int exponent = std::atoi(std::strchr(exact, 'e') + 1);
  if (exact[2] >= '5') {
    ++digit;
  }
  if (digit == 10) {
    digit = 1;
    ++exponent;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%dE+%02d", digit, exponent);
  return text;
}

std::string numberTextFirst(bool negative, double magnitude, double rounded) {
  const std::string digits = rounded == 0 ? std::string() : wholeDigits(rounded);
  const std::size_t width = (negative ? 1 : 0) + digits.size();
  if (width == 0) {
    return "0";
  }
  if (width == 1) {
    return negative ? "-" : digits;
  }
  if (width <= 5) {
    return std::string(1, kOverflowMark) + (negative ? "-" : "") + digits;
  }
  return std::string(1, kOverflowMark) + (negative ? "%-" : "") + exponentialText(magnitude);
}

std::string numberTextSecond(bool negative, double magnitude, double rounded) {
  if (magnitude >= kSecondProfileExponentialFrom) {
    return std::string(1, kOverflowMark) + (negative ? "-" : "") + exponentialText(magnitude);
  }
  if (!negative && rounded <= 9) {
    return wholeDigits(rounded);
  }
  return std::string(1, kOverflowMark) + (negative ? "-" : "") + wholeDigits(rounded);
}

}  // namespace

std::string formatCell(Profile profile, float value, std::string_view pattern) {
  // The reader never stores an infinity or a NaN; should one come, it is
  // written as the largest single of its sign (a NaN as 0).
  if (!std::isfinite(value)) {
    value = std::isnan(value) ? 0.0f : std::copysign(FLT_MAX, value);
  }
  // Every single is held exactly in a double, and rounding a double to a
  // whole number (half away from zero) is exact.
  const double magnitude = std::fabs(static_cast<double>(value));
  const double rounded = std::round(magnitude);
  const bool negative = value < 0;  // zero, -0 included, is never negative
  std::string text = profile == Profile::first ? numberTextFirst(negative, magnitude, rounded)
                                               : numberTextSecond(negative, magnitude, rounded);
  text.append(pattern.substr(1));
  return text;
}

}  // namespace sudoku
