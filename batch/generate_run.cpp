// --generate: puzzle after puzzle made from the seed and its index on the
// jobs' threads, written in index order.
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/ordered_run.h"
#include "batch/puzzle_generator.h"
#include "batch/run_output.h"

namespace sudoku::batch {
namespace {

struct GenerateChunk {
  // A puzzle takes a good part of a millisecond: one to a few make a chunk.
  static constexpr std::size_t kLeast = 1;
  static constexpr std::size_t kMost = 64;

  void clear(std::size_t limit) {
    puzzles.clear();
    this->limit = limit;
  }
  bool full() const { return puzzles.size() >= limit; }
  std::size_t size() const { return puzzles.size(); }

  std::size_t limit = kLeast;
  std::uint64_t first = 0;  // the index of puzzles[0]
  std::vector<engine::Grid> puzzles;
};

// The puzzles are made in work; produce only hands out index ranges. After construction made_ is
// touched by produce alone and done_ by consume alone, so they need no lock though the two may run
// on different threads.
class GenerateSteps {
 public:
  GenerateSteps(const GenerateRequest& request, RunOutput& output)
      : request_(request), output_(output) {}

  bool produce(GenerateChunk& chunk) {
    chunk.first = made_;
    // made_ never passes count, so the subtraction cannot wrap. With a count of 10 and a limit of
    // 4 the chunks start at 0, 4 and 8 with sizes 4, 4 and 2, and the third call returns false.
    const std::uint64_t size = std::min<std::uint64_t>(chunk.limit, request_.count - made_);
    chunk.puzzles.resize(size);
    made_ += size;
    return made_ < request_.count;
  }

  void work(GenerateChunk& chunk, std::size_t begin, std::size_t end) {
    const Symmetry symmetry = request_.symmetric ? Symmetry::halfTurn : Symmetry::none;
    for (std::size_t i = begin; i < end; ++i) {
      // Each piece writes only its own elements of the vector produce has sized, so pieces of one
      // chunk run together without a lock.
      chunk.puzzles[i] = generatePuzzle(request_.seed, chunk.first + i, symmetry).puzzle;
    }
  }

  bool consume(GenerateChunk& chunk) {
    OutputSink& out = output_.answers();
    for (const engine::Grid& puzzle : chunk.puzzles) {
      char* line = out.reserve(82);
      for (int i = 0; i < 81; ++i) {
        line[i] = puzzle[i] == 0 ? '.' : static_cast<char>('0' + puzzle[i]);
      }
      line[81] = '\n';
      out.commit(82);
    }
    done_ += chunk.puzzles.size();
    output_.progress(done_, static_cast<double>(done_) / static_cast<double>(request_.count));
    return output_.open();
  }

  void idle() { output_.answers().flush(); }
  // produce waits for nothing, so there is no wait to end.
  void stop() {}

 private:
  const GenerateRequest& request_;
  RunOutput& output_;
  std::uint64_t made_ = 0;
  std::uint64_t done_ = 0;
};

}  // namespace

int runGenerate(const GenerateRequest& request, const BatchStreams& streams) {
  RunOutput output(streams, request.quiet);
  // A count of 0 must not reach consume, which divides by it; finish still gives the exit status.
  if (request.count > 0) {
    GenerateSteps steps(request, output);
    runInOrder<GenerateChunk>(request.jobs, steps);
  }
  return output.finish();
}

}  // namespace sudoku::batch
