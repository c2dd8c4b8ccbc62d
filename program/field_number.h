// The number syntax of one field of the puzzle file: decimal numbers with a
// point and an E or D exponent, "&H" hexadecimal, "&O" octal (and in the
// second profile "&B" base 2 and "&Q" octal), and the first profile's type
// characters "!", "#", "%" and "&".
#pragma once

#include <string_view>

#include "console/profile.h"

namespace sudoku {

// The characters of a field that the number syntax examines.
constexpr std::size_t kExaminedFieldLength = 255;

// The single-precision value of `field`. Characters after the number are
// ignored, and a field without digits is 0. Zero is always positive zero.
//
// Decimal values are correctly rounded: at most 18 significant digits,
// brought to the nearest double and that to the nearest single. Below the
// smallest normal single the nearest single (possibly subnormal) is taken.
//
// A magnitude beyond the single range, and a hexadecimal, octal or base-2
// number whose value needs more than 32 bits, raise failure 6 in the first
// profile; the second profile gives the largest finite single with the
// number's sign. A "%" or "&" type character after a number of the wrong
// form or range raises failure 13 (first profile only). Failures name the
// CallSite readNumber.
float parseFieldNumber(Profile profile, std::string_view field);

}  // namespace sudoku
