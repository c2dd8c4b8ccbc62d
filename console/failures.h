// Failure numbers and texts, and the three ways a run ends: raiseFailure,
// raiseBreak and endProgram. Each throws a RunEnd that the run frame catches
// at the top of the run, where the report and the termination sequence follow.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/call_sites.h"

namespace sudoku {

// The ordinary failures that the program's operations can meet, by their
// numbers. A number without a name here (none that this program raises) is
// still a failure number and is reported as "Unprintable error".
enum class FailureNumber : std::uint8_t {
  illegalFunctionCall = 5,
  overflow = 6,
  outOfMemory = 7,
  subscriptOutOfRange = 9,
  typeMismatch = 13,
  deviceFault = 25,
  fileNotFound = 53,
  deviceIoError = 57,
  diskFull = 61,
  inputPastEnd = 62,
  tooManyFiles = 67,
  deviceUnavailable = 68,
  permissionDenied = 70,
  diskNotReady = 71,
  diskMediaError = 72,
  pathFileAccessError = 75,
  pathNotFound = 76,
};

// The number as the reports write it.
constexpr int numberOf(FailureNumber number) {
  return static_cast<int>(number);
}

// The message text of an ordinary failure; "Unprintable error" for a number
// that has none.
std::string_view failureText(FailureNumber number);

// Why a run ends.
enum class EndKind : unsigned char {
  normal,   // endProgram
  failure,  // raiseFailure
  broken,   // raiseBreak
};

// Thrown by the three functions below and caught only by the run frame.
struct RunEnd {
  EndKind kind;
  FailureNumber number{};        // meaningful for a failure only
  std::optional<CallSite> site;  // the failing call; none for a normal end or a break
};

// Stops the current statement and ends the run with the report of failure
// `number` raised by the call at `site`. Never returns.
[[noreturn]] void raiseFailure(FailureNumber number, CallSite site);

// Ends the run with the report of the break. Never returns.
[[noreturn]] void raiseBreak();

// The program's last statement: ends the run normally. Never returns.
[[noreturn]] void endProgram();

}  // namespace sudoku
