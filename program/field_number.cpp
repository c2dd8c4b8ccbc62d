#include "program/field_number.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>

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
  raiseFailure(FailureNumber::overflow, CallSite::readNumber);
}
[[noreturn]] void failTypeMismatch() {
  raiseFailure(FailureNumber::typeMismatch, CallSite::readNumber);
}

float largestSingle(bool negative) {
  return negative ? -FLT_MAX : FLT_MAX;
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

// ---- Decimal numbers ------------------------------------------------------

// A decimal number as written: its value is digits x 10^scale, where digits
// holds at most 18 significant digits, the first of them not 0.
struct DecimalNumber {
  bool negative = false;
  std::array<char, kSignificantDigits> digits{};
  int digitCount = 0;
  long long scale = 0;
  bool anyDigit = false;  // a digit was written, also a lone 0
  bool point = false;
  bool exponentGiven = false;
};

// The digits with at most one point; `c` is the character at the cursor
// before and after.
void scanDigits(FieldCursor& in, int& c, DecimalNumber& number) {
  for (;; c = in.peek(true)) {
    if (isDecimalDigit(c)) {
      number.anyDigit = true;
      if (number.digitCount == 0 && c == '0') {
        number.scale -= number.point ? 1 : 0;  // a leading zero only counts after the point
      } else if (number.digitCount < kSignificantDigits) {
        number.digits[number.digitCount++] = static_cast<char>(c);
        number.scale -= number.point ? 1 : 0;
      } else {
        number.scale += number.point ? 0 : 1;  // a dropped digit still shifts the scale
      }
      in.skip();
    } else if (c == '.' && !number.point) {
      number.point = true;
      in.skip();
    } else {
      return;
    }
  }
}

// An optional E or D exponent with its sign, added to the scale.
void scanExponent(FieldCursor& in, int& c, DecimalNumber& number) {
  if (c != 'E' && c != 'e' && c != 'D' && c != 'd') {
    return;
  }
  number.exponentGiven = true;
  in.skip();
  c = in.peek(true);
  const bool negative = takeSign(in, true, c);
  long long exponent = 0;
  for (; isDecimalDigit(c); c = in.peek(true)) {
    if (exponent < kExponentCap) {
      exponent = exponent * 10 + (c - '0');
    }
    in.skip();
  }
  number.scale += negative ? -exponent : exponent;
}

// The double nearest to the number's magnitude when its digits and the
// power of ten are both held exactly: one multiplication or division then
// rounds correctly. Most puzzle numbers are such; false for the others.
bool exactDouble(const DecimalNumber& number, double& magnitude) {
  constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr int kExactDigits = 15;
  constexpr long long kLargestExactPower = 22;
  if (number.digitCount > kExactDigits || number.scale < -kLargestExactPower ||
      number.scale > kLargestExactPower) {
    return false;
  }
  std::int64_t whole = 0;
  for (int i = 0; i < number.digitCount; ++i) {
    whole = whole * 10 + (number.digits[i] - '0');
  }
  const auto exact = static_cast<double>(whole);
  magnitude =
      number.scale >= 0 ? exact * kExactPowers[number.scale] : exact / kExactPowers[-number.scale];
  return true;
}

// The double nearest to the number's magnitude. Beyond the quick exact
// case, the standard library's correctly rounded conversion, which depends
// on no locale, reads the digits and the scale as one text. A magnitude
// beyond the double range gives infinity, one below it 0; as the first digit
// is not 0, the magnitude is at least 1 exactly when digits and scale
// together place a digit before the point.
double nearestDouble(const DecimalNumber& number) {
  double magnitude = 0;
  if (number.digitCount == 0 || exactDouble(number, magnitude)) {
    return magnitude;
  }
  std::array<char, kSignificantDigits + 24> text;
  char* end = std::copy_n(number.digits.data(), number.digitCount, text.data());
  *end++ = 'e';
  end = std::to_chars(end, text.data() + text.size(), number.scale).ptr;
  if (std::from_chars(text.data(), end, magnitude).ec == std::errc::result_out_of_range) {
    magnitude = number.digitCount + number.scale > 0 ? HUGE_VAL : 0.0;
  }
  return magnitude;
}

// The nearest single to the number, or the profile's answer to a magnitude
// beyond the single range. Zero comes out as positive zero.
float singleOf(Profile profile, const DecimalNumber& number) {
  const double magnitude = nearestDouble(number);
  if (magnitude >= kSingleOverflowAt) {
    if (profile == Profile::first) {
      failOverflow();
    }
    return largestSingle(number.negative);
  }
  if (magnitude > FLT_MAX) {
    return largestSingle(number.negative);  // rounds down to the largest single
  }
  const auto single = static_cast<float>(magnitude);
  return single == 0 ? 0.0f : number.negative ? -single : single;
}

// First profile: a "%" or "&" type character after the number asks for a
// plain decimal integer (sign and digits only) within the range of a
// signed 16-bit ("%") or 32-bit ("&") integer.
void checkIntegerType(int typeCharacter, const DecimalNumber& number) {
  if (typeCharacter != '%' && typeCharacter != '&') {
    return;
  }
  const long long low = typeCharacter == '%' ? INT16_MIN : INT32_MIN;
  const long long high = typeCharacter == '%' ? INT16_MAX : INT32_MAX;
  bool fits = number.anyDigit && !number.point && !number.exponentGiven && number.scale == 0;
  if (fits) {
    long long integer = 0;
    for (int i = 0; i < number.digitCount; ++i) {
      integer = integer * 10 + (number.digits[i] - '0');
    }
    integer = number.negative ? -integer : integer;
    fits = integer >= low && integer <= high;
  }
  if (!fits) {
    failTypeMismatch();
  }
}

// Sign, digits with at most one point, an optional E or D exponent, and in
// the first profile an optional type character.
float parseDecimal(Profile profile, FieldCursor& in) {
  DecimalNumber number;
  int c = in.peek(true);
  number.negative = takeSign(in, true, c);
  scanDigits(in, c, number);
  scanExponent(in, c, number);
  const float result = singleOf(profile, number);
  if (profile == Profile::first) {
    checkIntegerType(in.peek(true), number);
  }
  return result;
}

// ---- Numbers after "&" ----------------------------------------------------

// The base that the character after "&" names, consumed: hexadecimal ("&H"),
// octal ("&O", or "&" and a digit) and in the second profile base 2 ("&B")
// and octal ("&Q").
int takeBase(Profile profile, FieldCursor& in) {
  const bool second = profile == Profile::second;
  switch (in.peek(false)) {
    case 'H':
    case 'h':
      in.skip();
      return 16;
    case 'O':
    case 'o':
      in.skip();
      return 8;
    case 'B':
    case 'b':
      if (second) {
        in.skip();
        return 2;
      }
      return 8;
    case 'Q':
    case 'q':
      if (second) {
        in.skip();
      }
      return 8;
    default:
      return 8;  // "&" and a digit; "&" and anything else has no digits
  }
}

// The digits after "&" and its base, as an unsigned number; reading stops
// adding once they need more than 32 bits.
struct BasedNumber {
  bool negative = false;
  std::uint64_t digits = 0;
  bool anyDigit = false;
  bool firstDigitZero = false;
  bool beyond32Bits = false;
};

BasedNumber scanBased(FieldCursor& in, int base) {
  BasedNumber number;
  int c = in.peek(false);
  number.negative = takeSign(in, false, c);
  for (int d; (d = digitValue(c, base)) >= 0; c = in.peek(false)) {
    if (!number.anyDigit) {
      number.firstDigitZero = d == 0;
    }
    number.anyDigit = true;
    if (!number.beyond32Bits) {
      number.digits = number.digits * static_cast<unsigned>(base) + static_cast<unsigned>(d);
      number.beyond32Bits = number.digits > kLargest32Bits;
    }
    in.skip();
  }
  return number;
}

// Up to FFFF the digits are a signed 16-bit integer, above that a signed
// 32-bit one; the second profile never reads a number whose first digit is
// 0 as negative. More than 32 bits cannot be held: the same outcome as a
// decimal number beyond the single range.
float basedValue(Profile profile, const BasedNumber& number) {
  const bool second = profile == Profile::second;
  if (number.beyond32Bits) {
    if (!second) {
      failOverflow();
    }
    return largestSingle(number.negative);
  }
  long long value = 0;
  if (second && number.firstDigitZero) {
    value = static_cast<long long>(number.digits);
  } else if (number.digits <= kLargest16Bits) {
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(number.digits));
  } else {
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(number.digits));
  }
  return static_cast<float>(number.negative ? -value : value);
}

// First profile: a "%" type character asks for digits that fit in 16 bits,
// a "&" for digits within the largest signed 32-bit integer.
void checkBasedType(int typeCharacter, const BasedNumber& number) {
  if ((typeCharacter == '%' && !(number.anyDigit && number.digits <= kLargest16Bits)) ||
      (typeCharacter == '&' &&
       !(number.anyDigit && number.digits <= static_cast<std::uint64_t>(INT32_MAX)))) {
    failTypeMismatch();
  }
}

float parseBased(Profile profile, FieldCursor& in) {
  const int base = takeBase(profile, in);
  const BasedNumber number = scanBased(in, base);
  const float result = basedValue(profile, number);
  if (profile == Profile::first) {
    checkBasedType(in.peek(false), number);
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
