// The exact bytes of every report the run can end with, in both profiles.
// A CR LF pair in these texts is a line end.
#pragma once

#include <string>

#include "console/call_sites.h"
#include "console/failures.h"
#include "console/profile.h"

namespace sudoku {

// The report of ordinary failure `number` raised at `site`:
//   first:  CR LF <text> " in line No line number in module SUDOKU   at address XXXX:XXXX" CR LF
//   second: CR LF "Error <number> at pgm-ctr: <counter>"   (no line end after it)
std::string failureReport(Profile profile, FailureNumber number, CallSite site);

// The report of the break: "*Break*" in the first profile, nothing in the second.
std::string breakReport(Profile profile);

// The key prompt of the first profile, before and after the key.
inline constexpr const char* kKeyPromptText = "\r\nHit any key to return to system";
inline constexpr const char* kKeyPromptEnd = "\r\n";

// The start-up failure when the memory the run needs cannot be had:
//   first:  CR LF "Out of memory" CR LF
//   second: "Program too big"
std::string memoryStartupFailure(Profile profile);

}  // namespace sudoku
