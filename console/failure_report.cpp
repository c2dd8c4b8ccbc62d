#include "console/failure_report.h"

#include "console/failures.h"

namespace sudoku {

namespace {
constexpr const char* kLineEnd = "\r\n";
// The module name as a field of eight characters.
constexpr const char* kModuleField = "SUDOKU  ";
}  // namespace

std::string failureReport(Profile profile, FailureNumber number, CallSite site) {
  std::string report = kLineEnd;
  if (profile == Profile::first) {
    report += failureText(number);
    report += " in ";
    report += "line ";
    report += "No line number in ";
    report += "module ";
    report += kModuleField;
    report += " at address ";
    report += locationText(profile, site);
    report += kLineEnd;
  } else {
    report += "Error";
    // Appended piece by piece: `" " + text` trips a false -Wrestrict in GCC 12 at -O3.
    report += ' ';
    report += std::to_string(numberOf(number));
    report += " at pgm-ctr:";
    report += ' ';
    report += locationText(profile, site);
  }
  return report;
}

std::string breakReport(Profile profile) {
  return profile == Profile::first ? "*Break*" : "";
}

std::string memoryStartupFailure(Profile profile) {
  if (profile == Profile::first) {
    return std::string{kLineEnd} + "Out of memory" + kLineEnd;
  }
  return "Program too big";
}

}  // namespace sudoku
