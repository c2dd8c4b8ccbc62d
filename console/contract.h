// Checks of what a function requires of its caller. They are on in builds
// without NDEBUG (the debug and sanitize builds), where a broken one names
// the condition and its place on standard error and aborts the process; the
// release builds compile them away, the condition unevaluated.
#pragma once

namespace sudoku {

[[noreturn]] void contractBroken(const char* condition, const char* file, int line) noexcept;

}  // namespace sudoku

#ifdef NDEBUG
#define SUDOKU_REQUIRE(condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#else
#define SUDOKU_REQUIRE(condition) \
  ((condition) ? static_cast<void>(0) : ::sudoku::contractBroken(#condition, __FILE__, __LINE__))
#endif
