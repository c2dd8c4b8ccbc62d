// Failure numbers and texts, and the three ways a run ends: raiseFailure,
// raiseBreak and endProgram. Each throws a RunEnd that the run frame catches
// at the top of the run, where the report and the termination sequence follow.
#pragma once

#include <string_view>

#include "console/call_sites.h"

namespace sudoku {

// The ordinary failures that the program's operations can meet.
namespace failure {
constexpr int kIllegalFunctionCall = 5;
constexpr int kOverflow = 6;
constexpr int kOutOfMemory = 7;
constexpr int kSubscriptOutOfRange = 9;
constexpr int kTypeMismatch = 13;
constexpr int kDeviceFault = 25;
constexpr int kFileNotFound = 53;
constexpr int kDeviceIoError = 57;
constexpr int kDiskFull = 61;
constexpr int kInputPastEnd = 62;
constexpr int kTooManyFiles = 67;
constexpr int kDeviceUnavailable = 68;
constexpr int kPermissionDenied = 70;
constexpr int kDiskNotReady = 71;
constexpr int kDiskMediaError = 72;
constexpr int kPathFileAccessError = 75;
constexpr int kPathNotFound = 76;
}  // namespace failure

// The message text of an ordinary failure; "Unprintable error" for a number
// that has none.
std::string_view failureText(int number);

// Why a run ends.
enum class EndKind : unsigned char {
  normal,   // endProgram
  failure,  // raiseFailure
  broken,   // raiseBreak
};

// Thrown by the three functions below and caught only by the run frame.
struct RunEnd {
  EndKind kind;
  int number;     // failure number, 0 for a normal end or a break
  CallSite site;  // the failing call, meaningful for a failure only
};

// Stops the current statement and ends the run with the report of failure
// `number` raised by the call at `site`. Never returns.
[[noreturn]] void raiseFailure(int number, CallSite site);

// Ends the run with the report of the break. Never returns.
[[noreturn]] void raiseBreak();

// The program's last statement: ends the run normally. Never returns.
[[noreturn]] void endProgram();

}  // namespace sudoku
