#include "program/puzzle_reader.h"

#include "console/files.h"
#include "program/puzzle_scanner.h"

namespace sudoku {

namespace {

constexpr const char* kPuzzleFileName = "sudotest.txt";

// "sudotest.txt" while readPuzzle reads it: registered with the frame, so
// that any end of the run closes it.
class PuzzleFile final : public OpenFile {
 public:
  PuzzleFile(Frame& frame, InputFile input) : frame_(frame), input_(std::move(input)) {
    frame_.fileOpened(*this);
  }
  ~PuzzleFile() override { frame_.fileClosed(*this); }
  PuzzleFile(const PuzzleFile&) = delete;
  PuzzleFile& operator=(const PuzzleFile&) = delete;

  InputFile& input() { return input_; }
  void close() {
    frame_.fileClosed(*this);
    input_.close(CallSite::closePuzzle);
  }
  void closeAtEnd() override { input_.close(CallSite::closePuzzle); }

 private:
  Frame& frame_;
  InputFile input_;
};

}  // namespace

int readPuzzleFrom(ByteSource& source, PuzzleState& state, const StatementCheck& checkStatement) {
  PuzzleScanner scanner(state.profile, source);
  int count = 0;
  for (;;) {
    checkStatement();
    if (puzzleAtEnd(scanner)) {
      break;
    }
    if (count == kLastPosition && !checksIndices(state.profile)) {
      scanner.readNumberField();  // beyond the list: read and discarded
      continue;
    }
    ++count;
    // The position is taken before the number is read, so that an 82nd
    // number fails (first profile) before anything of it is read.
    float& slot = state.value(count);
    slot = scanner.readNumberField();
  }
  return count;
}

int readPuzzle(Frame& frame, PuzzleState& state) {
  PuzzleFile file(frame, InputFile::open(frame.profile(), frame.waits(), kPuzzleFileName,
                                         CallSite::openPuzzle));
  const int count = readPuzzleFrom(file.input(), state, frame.checkStatement());
  file.close();
  return count;
}

}  // namespace sudoku
