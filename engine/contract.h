// Checks of what an engine function requires of its caller, the engine's own
// (it knows nothing of the program's frame). They are on in builds without
// NDEBUG, where a broken one names the condition and its place on standard
// error and aborts the process; release builds compile them away, the
// condition unevaluated.
#pragma once

namespace sudoku {

[[noreturn]] void engineContractBroken(const char* condition, const char* file, int line) noexcept;

}  // namespace sudoku

#ifdef NDEBUG
#define SUDOKU_ENGINE_REQUIRE(condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#else
#define SUDOKU_ENGINE_REQUIRE(condition) \
  ((condition) ? static_cast<void>(0)    \
               : ::sudoku::engineContractBroken(#condition, __FILE__, __LINE__))
#endif
