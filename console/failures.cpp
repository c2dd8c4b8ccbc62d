#include "console/failures.h"

#include <algorithm>
#include <array>
#include <utility>

namespace sudoku {

namespace {

constexpr std::array<std::pair<int, std::string_view>, 17> kFailureTexts{{
    {failure::kIllegalFunctionCall, "Illegal function call"},
    {failure::kOverflow, "Overflow"},
    {failure::kOutOfMemory, "Out of memory"},
    {failure::kSubscriptOutOfRange, "Subscript out of range"},
    {failure::kTypeMismatch, "Type mismatch"},
    {failure::kDeviceFault, "Device fault"},
    {failure::kFileNotFound, "File not found"},
    {failure::kDeviceIoError, "Device I/O error"},
    {failure::kDiskFull, "Disk full"},
    {failure::kInputPastEnd, "Input past end of file"},
    {failure::kTooManyFiles, "Too many files"},
    {failure::kDeviceUnavailable, "Device unavailable"},
    {failure::kPermissionDenied, "Permission denied"},
    {failure::kDiskNotReady, "Disk not ready"},
    {failure::kDiskMediaError, "Disk-media error"},
    {failure::kPathFileAccessError, "Path/File access error"},
    {failure::kPathNotFound, "Path not found"},
}};

}  // namespace

std::string_view failureText(int number) {
  const auto* row = std::find_if(kFailureTexts.begin(), kFailureTexts.end(),
                                 [number](const auto& entry) { return entry.first == number; });
  return row == kFailureTexts.end() ? std::string_view{"Unprintable error"} : row->second;
}

void raiseFailure(int number, CallSite site) {
  throw RunEnd{EndKind::failure, number, site};
}

void raiseBreak() {
  throw RunEnd{EndKind::broken, 0, CallSite::openPuzzle};
}

void endProgram() {
  throw RunEnd{EndKind::normal, 0, CallSite::openPuzzle};
}

}  // namespace sudoku
