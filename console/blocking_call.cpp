#include "console/blocking_call.h"

namespace sudoku {

namespace {
const StatementCheck* gWaitCheck = nullptr;
}  // namespace

void setWaitCheck(const StatementCheck* check) {
  gWaitCheck = check;
}

void runWaitCheck() {
  if (gWaitCheck != nullptr) {
    (*gWaitCheck)();
  }
}

bool waitCheckDue() {
  return gWaitCheck != nullptr && gWaitCheck->due();
}

}  // namespace sudoku
