#include "console/call_sites.h"

#include <cstdio>
#include <iterator>

#include "console/contract.h"

namespace sudoku {

namespace {

struct SiteLocation {
  CodeAddress address;           // first profile
  std::uint32_t programCounter;  // second profile
};

// One row per call site, in the order of the CallSite enumeration. The blocks
// name the code of the reader, the writer, the state and the console; the
// offsets are the places just after each call.
constexpr SiteLocation kLocations[] = {
    {{0x1C4A, 0x0112}, 318},   // openPuzzle
    {{0x1C4A, 0x0157}, 352},   // puzzleAtEnd
    {{0x1C4A, 0x01A3}, 377},   // readNumber
    {{0x1C4A, 0x01E8}, 405},   // closePuzzle
    {{0x1D07, 0x0034}, 1193},  // openSolution
    {{0x1D07, 0x008E}, 1648},  // writeCell
    {{0x1D07, 0x00C5}, 1681},  // writeLastCell
    {{0x1D07, 0x00F1}, 1709},  // endSolutionLine
    {{0x1D07, 0x013C}, 1836},  // closeSolution
    {{0x1C4A, 0x0189}, 2104},  // storeNumber
    {{0x1E3B, 0x0046}, 2167},  // setForeground
    {{0x1E3B, 0x0073}, 2195},  // locateRow
};
static_assert(std::size(kLocations) == kCallSiteCount, "one location for every call site");

const SiteLocation& locationOf(CallSite site) {
  const auto row = static_cast<std::size_t>(site);
  SUDOKU_REQUIRE(row < kCallSiteCount);
  return kLocations[row];
}

}  // namespace

CodeAddress codeAddressOf(CallSite site) {
  return locationOf(site).address;
}

std::uint32_t programCounterOf(CallSite site) {
  return locationOf(site).programCounter;
}

std::string locationText(Profile profile, CallSite site) {
  char text[24];
  if (profile == Profile::first) {
    const CodeAddress a = codeAddressOf(site);
    std::snprintf(text, sizeof text, "%04X:%04X", unsigned{a.block}, unsigned{a.offset});
  } else {
    std::snprintf(text, sizeof text, "%u", unsigned{programCounterOf(site)});
  }
  return text;
}

}  // namespace sudoku
