// The batch modes, the engine's door for the field: many puzzles solved or
// counted from files or standard input, and puzzles made from a seed. Plain
// text in the field's forms on standard input and output, faults on standard
// error as "PROGRAM: FILE:LINE: what"; no screen, no terminal mode, neither
// of the ordinary run's files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sudoku::batch {

// Where a run reads and writes, and the name its messages start with.
struct BatchStreams {
  std::string programName;
  int input = 0;
  int output = 1;
  int error = 2;
};

struct SolveRequest {
  std::vector<std::string> files;  // none: standard input; "-" is standard input
  std::uint64_t countLimit = 0;    // 0: no count; N: count fillings up to N
  unsigned jobs = 1;               // threads that search
  bool quiet = false;              // no progress line
};

// Writes one line per puzzle, in input order:
//   FILLING        the first filling in reading order, 81 digits
//   none           no filling (a given repeated in a unit leaves none)
//   error          no puzzle here; standard error names file, line and fault
// and with a count limit each answer is followed by a blank and the number
// of fillings up to the limit ("none 0"; "error" stays alone).
// Returns the exit status: 0, or 1 when an input was bad or unreadable or
// standard output refused the text. A closed pipe ends the run quietly.
int runSolve(const SolveRequest& request, const BatchStreams& streams);

struct GenerateRequest {
  std::uint64_t count = 0;
  std::uint64_t seed = 0;
  bool symmetric = false;
  unsigned jobs = 1;
  bool quiet = false;
};

// Writes `count` puzzles, each with exactly one filling and minimal, one per
// line as 81 cells with '.' for an empty cell; the same seed gives the same
// lines at any number of jobs. Returns the exit status as runSolve does.
int runGenerate(const GenerateRequest& request, const BatchStreams& streams);

// The processors this process may run on (its affinity), at least 1.
unsigned availableProcessors();

}  // namespace sudoku::batch
