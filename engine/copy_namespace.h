// The namespace of the copy of the search that a file is compiled into.
// engine/CMakeLists.txt compiles the search and the grids it walks once per
// copy (baseline, and on x86-64 with_bit_count), naming the copy in
// SUDOKU_SEARCH_COPY; each copy's grids then are functions of their own, in
// the same unit as the search's steps, which take them in whole with the
// copy's instruction set. Namespace sudoku uses the copy's namespace, so
// that the code names sudoku::BandGrid alike in every copy; the files
// compiled once (the library's functions, the tests and benchmarks that
// reach into the grids) see the baseline copy.
#pragma once

#ifndef SUDOKU_SEARCH_COPY
#define SUDOKU_SEARCH_COPY baseline
#endif

// The instruction set that the copy's steps are compiled for, as an
// attribute (gnu::target): search.cpp's CopySteps, and the grids' functions
// that the steps call and do not take in (noinline). Empty for the baseline.
#ifndef SUDOKU_SEARCH_TARGET
#define SUDOKU_SEARCH_TARGET
#endif

namespace sudoku {
namespace SUDOKU_SEARCH_COPY {}
using namespace SUDOKU_SEARCH_COPY;
}  // namespace sudoku
