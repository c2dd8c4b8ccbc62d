/*
 * Turns failure numbers into message texts and ends the run by throwing. The three ending
 * functions throw the same RunEnd type, so the stack unwinds and destructors run before the
 * catcher reads the kind, number and site.
 */
#include "console/failures.h"

#include <algorithm>
#include <array>
#include <utility>

namespace sudoku {

namespace {

// The size must equal the number of rows: a spare row would be zero-filled and give number 0 an
// empty text.
constexpr std::array<std::pair<FailureNumber, std::string_view>, 17> kFailureTexts{{
    {FailureNumber::illegalFunctionCall, "Illegal function call"},
    {FailureNumber::overflow, "Overflow"},
    {FailureNumber::outOfMemory, "Out of memory"},
    {FailureNumber::subscriptOutOfRange, "Subscript out of range"},
    {FailureNumber::typeMismatch, "Type mismatch"},
    {FailureNumber::deviceFault, "Device fault"},
    {FailureNumber::fileNotFound, "File not found"},
    {FailureNumber::deviceIoError, "Device I/O error"},
    {FailureNumber::diskFull, "Disk full"},
    {FailureNumber::inputPastEnd, "Input past end of file"},
    {FailureNumber::tooManyFiles, "Too many files"},
    {FailureNumber::deviceUnavailable, "Device unavailable"},
    {FailureNumber::permissionDenied, "Permission denied"},
    {FailureNumber::diskNotReady, "Disk not ready"},
    {FailureNumber::diskMediaError, "Disk-media error"},
    {FailureNumber::pathFileAccessError, "Path/File access error"},
    {FailureNumber::pathNotFound, "Path not found"},
}};

}  // namespace

std::string_view failureText(FailureNumber number) {
  const auto* row = std::find_if(kFailureTexts.begin(), kFailureTexts.end(),
                                 [number](const auto& entry) { return entry.first == number; });
  // Number 53 finds "File not found"; 8 has no row and gets the fallback.
  return row == kFailureTexts.end() ? std::string_view{"Unprintable error"} : row->second;
}

void raiseFailure(FailureNumber number, CallSite site) {
  throw RunEnd{EndKind::failure, number, site};
}

void raiseBreak() {
  // The empty braces make the number 0, which is no listed failure, so check the kind first.
  throw RunEnd{EndKind::broken, {}, std::nullopt};
}

void endProgram() {
  throw RunEnd{EndKind::normal, {}, std::nullopt};
}

}  // namespace sudoku
