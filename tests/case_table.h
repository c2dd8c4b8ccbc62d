// The one way the tests walk a table of cases: each case runs under a trace
// that names it (its `what`, or else its place in the table), so a failing
// expectation says which case of the table failed.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace sudoku::test {

template <class Case>
std::string caseName(const Case& c, int index) {
  if constexpr (requires { std::string(c.what); }) {
    return std::string(c.what);
  } else {
    return "case " + std::to_string(index + 1) + " of the table";
  }
}

// Runs `check(c)` for every case `c` of `table`, in order.
template <class Table, class Check>
void forEachCase(const Table& table, Check check) {
  int index = 0;
  for (const auto& c : table) {
    SCOPED_TRACE(caseName(c, index++));
    check(c);
  }
}

template <class Case, class Check>
void forEachCase(std::initializer_list<Case> table, Check check) {
  forEachCase<std::initializer_list<Case>, Check>(table, check);
}

}  // namespace sudoku::test
