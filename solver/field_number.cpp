#include "solver/field_number.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console/failures.h"

namespace sudoku {

namespace {

constexpr int kNoChar = -1;

// Decimal digits beyond these only shift the scale.
constexpr int kSignificantDigits = 18;

// An exponent of any length is read; beyond this its size no longer changes
// the outcome (every such value is 0 or out of range).
constexpr long long kExponentCap = 1'000'000;

// The smallest double that no longer rounds to a finite single: halfway
// between the largest single and the next power of two.
constexpr double kSingleOverflowAt = 0x1.ffffffp127;

constexpr std::uint64_t kLargest16Bits = 0xFFFF;
constexpr std::uint64_t kLargest32Bits = 0xFFFFFFFF;

// Steps through the examined characters of a field. A decimal number ignores
// tabs and LFs wherever they stand; a number after "&" ignores nothing.
class FieldCursor {
 public:
  explicit FieldCursor(std::string_view text) : text_(text) {}

  int peek(bool skipTabsAndLineFeeds) {
    if (skipTabsAndLineFeeds) {
      while (at_ < text_.size() && (text_[at_] == '\t' || text_[at_] == '\n')) {
        ++at_;
      }
    }
    return at_ < text_.size() ? static_cast<unsigned char>(text_[at_]) : kNoChar;
  }
  void skip() { ++at_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

bool isDecimalDigit(int c) {
  return c >= '0' && c <= '9';
}

// The digit's value in `base`, or -1 when it is none of its digits.
int digitValue(int c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  }
  return value < base ? value : -1;
}

[[noreturn]] void failOverflow() {
  raiseFailure(failure::kOverflow, CallSite::readNumber);
}
[[noreturn]] void failTypeMismatch() {
  raiseFailure(failure::kTypeMismatch, CallSite::readNumber);
}

float largestSingle(bool negative) {
  return negative ? -FLT_MAX : FLT_MAX;
}

// The nearest single to `value`, or the profile's answer to a value beyond
// the single range. Zero comes out as positive zero.
float singleOf(Profile profile, double value) {
  const double magnitude = std::fabs(value);
  if (magnitude >= kSingleOverflowAt) {
    if (profile == Profile::first) {
      failOverflow();
    }
    return largestSingle(value < 0);
  }
  if (magnitude > FLT_MAX) {
    return largestSingle(value < 0);  // rounds down to the largest single
  }
  const float single = static_cast<float>(value);
  return single == 0 ? 0.0f : single;
}

// The double nearest to digits x 10^scale. Up to 15 digits and a power of
// ten held exactly, one multiplication or division rounds correctly; every
// other value goes through the standard library's correctly rounded
// conversion, which gets the significant digits and the scale in one piece.
double nearestDouble(const char* digits, int digitCount, long long scale) {
  constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr int kExactDigits = 15;
  constexpr long long kLargestExactPower = 22;
  if (digitCount <= kExactDigits && scale >= -kLargestExactPower && scale <= kLargestExactPower) {
    std::int64_t whole = 0;
    for (int i = 0; i < digitCount; ++i) {
      whole = whole * 10 + (digits[i] - '0');
    }
    const double exact = static_cast<double>(whole);
    return scale >= 0 ? exact * kExactPowers[scale] : exact / kExactPowers[-scale];
  }
  char text[kSignificantDigits + 32];
  std::snprintf(text, sizeof text, "%.*se%lld", digitCount, digits, scale);
  return std::strtod(text, nullptr);
}

// An optional sign at the cursor: consumed, and whether it is a minus. `c`
// is the character at the cursor before and after.
bool takeSign(FieldCursor& in, bool skipTabsAndLineFeeds, int& c) {
  if (c != '+' && c != '-') {
    return false;
  }
  const bool negative = c == '-';
  in.skip();
  c = in.peek(skipTabsAndLineFeeds);
  return negative;
}

// Sign, digits with at most one point, an optional E or D exponent, and in
// the first profile an optional type character.
float parseDecimal(Profile profile, FieldCursor& in) {
  int c = in.peek(true);
  const bool negative = takeSign(in, true, c);

  // The value is digits x 10^scale, with at most 18 significant digits.
  char digits[kSignificantDigits];
  int digitCount = 0;
  long long scale = 0;
  bool anyDigit = false;
  bool point = false;
  for (;; c = in.peek(true)) {
    if (isDecimalDigit(c)) {
      anyDigit = true;
      if (digitCount == 0 && c == '0') {
        scale -= point ? 1 : 0;  // a leading zero only counts after the point
      } else if (digitCount < kSignificantDigits) {
        digits[digitCount++] = static_cast<char>(c);
        scale -= point ? 1 : 0;
      } else {
        scale += point ? 0 : 1;  // a dropped digit still shifts the scale
      }
      in.skip();
    } else if (c == '.' && !point) {
      point = true;
      in.skip();
    } else {
      break;
    }
  }

  bool exponentGiven = false;
  long long exponent = 0;
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    exponentGiven = true;
    in.skip();
    c = in.peek(true);
    bool exponentNegative = false;
    if (c == '+' || c == '-') {
      exponentNegative = c == '-';
      in.skip();
      c = in.peek(true);
    }
    for (; isDecimalDigit(c); c = in.peek(true)) {
      if (exponent < kExponentCap) {
        exponent = exponent * 10 + (c - '0');
      }
      in.skip();
    }
    exponent = exponentNegative ? -exponent : exponent;
  }

  double value = 0;
  if (digitCount > 0) {
    value = nearestDouble(digits, digitCount, scale + exponent);
  }
  const float result = singleOf(profile, negative ? -value : value);

  if (profile == Profile::first) {
    c = in.peek(true);
    if (c == '%' || c == '&') {
      // A plain decimal integer: sign and digits only, within the range of
      // a 16-bit ("%") or 32-bit ("&") signed integer.
      const long long low = c == '%' ? INT16_MIN : INT32_MIN;
      const long long high = c == '%' ? INT16_MAX : INT32_MAX;
      bool fits = anyDigit && !point && !exponentGiven && scale == 0;
      if (fits) {
        long long integer = 0;
        for (int i = 0; i < digitCount; ++i) {
          integer = integer * 10 + (digits[i] - '0');
        }
        integer = negative ? -integer : integer;
        fits = integer >= low && integer <= high;
      }
      if (!fits) {
        failTypeMismatch();
      }
    }
  }
  return result;
}

// The number after "&": hexadecimal ("&H"), octal ("&O", or "&" and a
// digit) and in the second profile base 2 ("&B") and octal ("&Q").
float parseBased(Profile profile, FieldCursor& in) {
  const bool second = profile == Profile::second;
  int base = 8;  // "&" and a digit; "&" and anything else has no digits
  switch (in.peek(false)) {
    case 'H':
    case 'h':
      base = 16;
      in.skip();
      break;
    case 'O':
    case 'o':
      in.skip();
      break;
    case 'B':
    case 'b':
      if (second) {
        base = 2;
        in.skip();
      }
      break;
    case 'Q':
    case 'q':
      if (second) {
        in.skip();
      }
      break;
    default:
      break;
  }

  int c = in.peek(false);
  const bool negative = takeSign(in, false, c);
  std::uint64_t digits = 0;
  bool anyDigit = false;
  bool firstDigitZero = false;
  bool beyond32Bits = false;
  for (int d; (d = digitValue(c, base)) >= 0; c = in.peek(false)) {
    if (!anyDigit) {
      firstDigitZero = d == 0;
    }
    anyDigit = true;
    if (!beyond32Bits) {
      digits = digits * static_cast<unsigned>(base) + static_cast<unsigned>(d);
      beyond32Bits = digits > kLargest32Bits;
    }
    in.skip();
  }

  float result = 0;
  if (beyond32Bits) {
    // More than 32 bits cannot be held: the same outcome as a decimal
    // number beyond the single range.
    if (!second) {
      failOverflow();
    }
    result = largestSingle(negative);
  } else {
    // Up to FFFF the digits are a signed 16-bit integer, above that a
    // signed 32-bit one; the second profile never reads a number whose
    // first digit is 0 as negative.
    long long number = 0;
    if (second && firstDigitZero) {
      number = static_cast<long long>(digits);
    } else if (digits <= kLargest16Bits) {
      number = static_cast<std::int16_t>(static_cast<std::uint16_t>(digits));
    } else {
      number = static_cast<std::int32_t>(static_cast<std::uint32_t>(digits));
    }
    result = static_cast<float>(negative ? -number : number);
  }

  if (!second) {
    c = in.peek(false);
    if ((c == '%' && !(anyDigit && digits <= kLargest16Bits)) ||
        (c == '&' && !(anyDigit && digits <= static_cast<std::uint64_t>(INT32_MAX)))) {
      failTypeMismatch();
    }
  }
  return result;
}

}  // namespace

float parseFieldNumber(Profile profile, std::string_view field) {
  std::size_t start = 0;
  while (start < field.size() &&
         (field[start] == ' ' || field[start] == '\t' || field[start] == '\n')) {
    ++start;
  }
  FieldCursor in(field.substr(start, kExaminedFieldLength));
  if (in.peek(false) == '&') {
    in.skip();
    return parseBased(profile, in);
  }
  return parseDecimal(profile, in);
}

}  // namespace sudoku
