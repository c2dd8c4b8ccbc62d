// The two build profiles and the list of everything in which they differ.
// Each executable links one profile source that defines kBuildProfile; code
// that differs takes the profile as a value, so tests can run both variants.
#pragma once

#include <cstdint>

namespace sudoku {

enum class Profile : std::uint8_t {
  first,   // deliverable sudoku
  second,  // deliverable sudoku2
};

// The profile of the executable being run; defined by app/profile_sudoku.cpp
// or app/profile_sudoku2.cpp, never switched at run time.
extern const Profile kBuildProfile;

// What differs between the profiles. Behaviours that need more than a flag
// live beside their twin in the file of their part and branch on the profile.
//
//                               first (sudoku)        second (sudoku2)
//   list and matrix indices     checked, failure 9    not checked
//   break takes effect at       next statement, and   next writeText
//                               in a wait
//   Ctrl+Z                      pauses the run        the shell's job control
//   failure report              text + address,       "Error N at pgm-ctr: D"
//                               on standard output    on the screen
//   key prompt after a failure  when both consoles    never
//   screen scrolls              rows 1-24             rows 1-25
//   redirected standard output  gets text and report  gets nothing
//   puzzle field                no length limit       255 characters
//   82nd number                 failure 9             scanned, discarded
//   solution file               512-byte buffer       unbuffered
constexpr bool checksIndices(Profile p) {
  return p == Profile::first;
}
constexpr bool breaksBeforeStatements(Profile p) {
  return p == Profile::first;
}
constexpr bool hasKeyPrompt(Profile p) {
  return p == Profile::first;
}
constexpr bool reportsOnStandardOutput(Profile p) {
  return p == Profile::first;
}
constexpr bool buffersSolutionFile(Profile p) {
  return p == Profile::first;
}
constexpr bool scrollsBottomRow(Profile p) {
  return p == Profile::second;
}

constexpr const char* profileName(Profile p) {
  return p == Profile::first ? "sudoku" : "sudoku2";
}

}  // namespace sudoku
