// The calls of the program that can fail, and the location each one reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/profile.h"

namespace sudoku {

// Every call that can fail. The first nine are listed in the order of the
// program's code, which is the order in which the second profile's program
// counters grow.
enum class CallSite : std::uint8_t {
  openPuzzle,       // opening "sudotest.txt" for reading
  puzzleAtEnd,      // the test for the end of the puzzle data
  readNumber,       // reading one number of the puzzle file
  closePuzzle,      // closing "sudotest.txt"
  openSolution,     // opening "sudoopl.txt" for writing
  writeCell,        // writing a cell of columns 1 to 8 to the solution file
  writeLastCell,    // writing the cell of column 9
  endSolutionLine,  // ending a line of the solution file
  closeSolution,    // closing "sudoopl.txt"
  storeNumber,      // storing a number read into the value list
  setForeground,    // the console's colour change
  locateRow,        // the console's row positioning
};

// How many sites there are. A new site goes at the end of the list and
// becomes the last; the locations table must then hold its row.
inline constexpr CallSite kLastCallSite = CallSite::locateRow;
inline constexpr std::size_t kCallSiteCount = static_cast<std::size_t>(kLastCallSite) + 1;

// First profile: the two 16-bit halves of the address, block and offset.
struct CodeAddress {
  std::uint16_t block;
  std::uint16_t offset;
};

CodeAddress codeAddressOf(CallSite site);
std::uint32_t programCounterOf(CallSite site);

// The location as each profile writes it: "XXXX:XXXX" or the decimal counter.
std::string locationText(Profile profile, CallSite site);

}  // namespace sudoku
