// Descriptors 0, 1 and 2 at start. A daemon, cron or a shell with `>&-` can
// start the run with one of them closed; the first file the run opens would
// then take its number, and text meant for standard output would land in
// the solution file. Each closed one is opened on /dev/null first.
#pragma once

namespace sudoku {

void openClosedStandardDescriptors();

}  // namespace sudoku
