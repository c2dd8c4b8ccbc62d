// --solve: the inputs read on the calling thread, the puzzles searched in
// chunks on the jobs' threads, the answers written in input order.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/line_source.h"
#include "batch/ordered_run.h"
#include "batch/puzzle_parser.h"
#include "batch/run_output.h"
#include "batch/wake_pipe.h"
#include "sudoku/engine.h"

namespace sudoku::batch {
namespace {

// One line of output to come: a puzzle and, once searched, its answer; or a
// message for standard error, with or without a marker line.
enum class EntryKind : std::uint8_t { puzzle, found, none, bad, notice };

struct Entry {
  engine::Grid cells;  // the puzzle, then its filling
  EntryKind kind;
  std::uint32_t message;  // bad, notice: index into SolveChunk::messages
  std::uint64_t count;
};

struct SolveChunk {
  // From the hardest puzzles (tens of microseconds each) to the easiest
  // (one or two). A line adds one or two entries (a grid it ends and
  // itself), so a chunk may end one over its limit.
  static constexpr std::size_t kLeast = 16;
  static constexpr std::size_t kMost = 1024;

  SolveChunk() { entries.reserve(kMost + 2); }
  void clear(std::size_t limit) {
    entries.clear();
    messages.clear();
    this->limit = limit;
  }
  bool full() const { return entries.size() >= limit; }
  std::size_t size() const { return entries.size(); }

  std::size_t limit = kLeast;
  std::vector<Entry> entries;
  std::vector<std::string> messages;
  std::optional<double> share;  // of the input read when it was made
};

// A file opened for the run, closed at its end (standard input stays open).
class InputFile {
 public:
  InputFile(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~InputFile() {
    if (owned_) {
      ::close(fd_);
    }
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
  bool owned_;
};

class SolveSteps final : public ParsedSink {
 public:
  SolveSteps(const SolveRequest& request, const BatchStreams& streams, RunOutput& output)
      : request_(request), streams_(streams), output_(output) {
    if (request_.files.empty()) {
      names_.push_back("-");
    } else {
      names_ = request_.files;
    }
  }

  bool produce(SolveChunk& chunk) {
    chunk_ = &chunk;
    for (;;) {
      if (!source_ && !openNext()) {
        return false;
      }
      if (chunk.full()) {
        chunk.share = share();
        return true;
      }
      if (const auto line = source_->buffered()) {
        parser_->line(line->head, line->number, line->length);
        continue;
      }
      if (source_->ended()) {
        parser_->end();
        source_.reset();
        parser_.reset();
        file_.reset();
        continue;
      }
      // Hand on what is made before a read that may wait, so that answers
      // come out while the input is slow.
      if (!chunk.entries.empty() && source_->mayWait()) {
        chunk.share = share();
        return true;
      }
      if (wake_.raised()) {
        return false;
      }
      if (const int error = source_->fill()) {
        notice(printable(name_) + ": " + std::strerror(error));
      }
    }
  }

  void work(SolveChunk& chunk, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      Entry& entry = chunk.entries[i];
      if (entry.kind != EntryKind::puzzle) {
        continue;
      }
      if (request_.countLimit > 0) {
        entry.count = engine::countFillings(entry.cells, request_.countLimit).value_or(0);
      }
      const engine::Answer answer = engine::firstFilling(entry.cells);
      if (answer.outcome == engine::Outcome::found) {
        entry.cells = answer.filling;
        entry.kind = EntryKind::found;
      } else {
        entry.kind = EntryKind::none;
      }
    }
  }

  bool consume(SolveChunk& chunk) {
    OutputSink& out = output_.answers();
    for (const Entry& entry : chunk.entries) {
      switch (entry.kind) {
        case EntryKind::found: {
          char* line = out.reserve(82);
          for (int i = 0; i < 81; ++i) {
            line[i] = static_cast<char>('0' + entry.cells[i]);
          }
          out.commit(81);
          break;
        }
        case EntryKind::none:
          out.append("none");
          break;
        case EntryKind::bad:
          output_.message(chunk.messages[entry.message]);
          out.append("error");
          break;
        case EntryKind::notice:
          output_.message(chunk.messages[entry.message]);
          continue;
        case EntryKind::puzzle:
          break;
      }
      if (request_.countLimit > 0 && entry.kind != EntryKind::bad) {
        out.append(" " + std::to_string(entry.count));
      }
      out.append("\n");
      ++done_;
    }
    output_.progress(done_, chunk.share);
    return output_.open();
  }

  void idle() { output_.answers().flush(); }
  void stop() { wake_.raise(); }

  // ParsedSink
  void puzzle(const engine::Grid& cells) override {
    chunk_->entries.push_back(Entry{cells, EntryKind::puzzle, 0, 0});
  }
  void fault(std::uint64_t line, std::string what) override {
    addMessage(EntryKind::bad, printable(name_) + ":" + std::to_string(line) + ": " + what);
  }

 private:
  void notice(std::string text) { addMessage(EntryKind::notice, std::move(text)); }

  void addMessage(EntryKind kind, std::string text) {
    chunk_->entries.push_back(
        Entry{{}, kind, static_cast<std::uint32_t>(chunk_->messages.size()), 0});
    chunk_->messages.push_back(std::move(text));
  }

  // Opens the next input; false when there is none. A file that cannot be
  // opened is named with its error and skipped.
  bool openNext() {
    while (next_ < names_.size()) {
      name_ = names_[next_++];
      if (name_ == "-") {
        file_ = std::make_unique<InputFile>(streams_.input, false);
      } else {
        const int fd = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
          notice(printable(name_) + ": " + std::strerror(errno));
          continue;
        }
        file_ = std::make_unique<InputFile>(fd, true);
      }
      source_ = std::make_unique<LineSource>(file_->fd(), wake_.fd());
      parser_ = std::make_unique<PuzzleParser>(*this);
      return true;
    }
    return false;
  }

  std::optional<double> share() const {
    if (!source_ || source_->size() == 0 || names_.size() != 1) {
      return std::nullopt;
    }
    return static_cast<double>(source_->bytesRead()) / static_cast<double>(source_->size());
  }

  const SolveRequest& request_;
  const BatchStreams& streams_;
  RunOutput& output_;
  std::vector<std::string> names_;
  std::size_t next_ = 0;
  std::string name_;
  std::unique_ptr<InputFile> file_;
  std::unique_ptr<LineSource> source_;
  std::unique_ptr<PuzzleParser> parser_;
  SolveChunk* chunk_ = nullptr;
  WakePipe wake_;
  std::uint64_t done_ = 0;  // the writer's count of answers
};

}  // namespace

int runSolve(const SolveRequest& request, const BatchStreams& streams) {
  RunOutput output(streams, request.quiet);
  SolveSteps steps(request, streams, output);
  runInOrder<SolveChunk>(request.jobs, steps);
  return output.finish();
}

}  // namespace sudoku::batch
