// The two executables under test, for tables of whole runs over both.
#pragma once

namespace sudoku::test {

struct Exe {
  const char* path;
  const char* name;
};
inline constexpr Exe kBoth[] = {{SUDOKU_EXE, "sudoku"}, {SUDOKU2_EXE, "sudoku2"}};

}  // namespace sudoku::test
