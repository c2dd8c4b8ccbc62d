// Reading "sudotest.txt" from a real file: throughput in bytes per second
// and the growth of the process's peak memory while it reads. A field of
// 100 MB must not raise the peak by more than 1 MB: the reader keeps only
// what one field needs.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/run_frame.h"
#include "program/puzzle_reader.h"

namespace sudoku {
namespace {

struct QuietFrame : ReportSink, KeyPrompt {
  void writeReport(std::string_view) override {}
  void showNow() override {}
  void discardTypeAhead() override {}
  void waitForKey() override {}
};

long peakMemoryKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A scratch directory holding one "sudotest.txt", current while it lives.
class PuzzleFileHere {
 public:
  // Writes `lead`, then `fill` until the file is `size` bytes long, in
  // pieces, so that making the file does not raise the peak itself.
  PuzzleFileHere(const std::string& lead, char fill, std::size_t size) {
    std::string pattern = (std::filesystem::temp_directory_path() / "sudoku-bench-XXXXXX").string();
    directory_ = ::mkdtemp(pattern.data());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_);
    std::ofstream out("sudotest.txt", std::ios::binary);
    out << lead;
    const std::string piece(64 * 1024, fill);
    for (std::size_t left = size - lead.size(); left > 0;) {
      const std::size_t n = std::min(left, piece.size());
      out.write(piece.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
  }
  ~PuzzleFileHere() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }
  PuzzleFileHere(const PuzzleFileHere&) = delete;
  PuzzleFileHere& operator=(const PuzzleFileHere&) = delete;

 private:
  std::filesystem::path directory_;
  std::filesystem::path previous_;
};

void readRepeatedly(benchmark::State& state, Profile profile, std::size_t size) {
  QuietFrame quiet;
  const long before = peakMemoryKilobytes();
  for (auto _ : state) {
    Frame frame(profile, quiet, quiet);
    PuzzleState puzzle(profile);
    benchmark::DoNotOptimize(readPuzzle(frame, puzzle));
    benchmark::DoNotOptimize(puzzle.values.data());
  }
  const long growth = peakMemoryKilobytes() - before;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["peak_kB"] = static_cast<double>(peakMemoryKilobytes());
  state.counters["peak_growth_kB"] = static_cast<double>(growth);
  if (growth > 1024) {
    state.SkipWithError("reading raised the peak memory by more than 1 MB");
  }
}

constexpr std::size_t kMegabyte = 1 << 20;

// Second profile: lines of nine cells, read to the end (numbers after the
// 81st are read and discarded).
void readPuzzleShapedMegabyte(benchmark::State& state) {
  std::string line = "1 2 3 4 5 6 7 8 9\r\n";
  std::string text;
  while (text.size() + line.size() <= kMegabyte) {
    text += line;
  }
  PuzzleFileHere file(text, '\n', text.size());
  readRepeatedly(state, Profile::second, text.size());
}

// First profile: 81 numbers, each on a line padded with blanks, 1 MB in all.
void readPaddedPuzzleMegabyte(benchmark::State& state) {
  const std::size_t lineLength = kMegabyte / 81;
  std::string text;
  for (int p = 1; p <= 81; ++p) {
    std::string line = std::to_string(p % 9 + 1);
    line.resize(lineLength - 2, ' ');
    text += line + "\r\n";
  }
  PuzzleFileHere file(text, ' ', text.size());
  readRepeatedly(state, Profile::first, text.size());
}

// First profile: one field of 100 MB ("1." and zeros), which has no length
// limit there; only its first 255 characters are kept.
void readHundredMegabyteField(benchmark::State& state) {
  const std::size_t size = 100 * kMegabyte;
  PuzzleFileHere file("1.", '0', size);
  readRepeatedly(state, Profile::first, size);
}

BENCHMARK(readPuzzleShapedMegabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(readPaddedPuzzleMegabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(readHundredMegabyteField)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sudoku

BENCHMARK_MAIN();
