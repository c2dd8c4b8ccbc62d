#include "console/blocking_call.h"

#include <poll.h>
#include <sys/stat.h>

#include <utility>

namespace sudoku {

namespace {
const StatementCheck* gWaitCheck = nullptr;
std::function<void()> gAnnouncement;
}  // namespace

void setWaitAnnouncement(std::function<void()> announcement) {
  gAnnouncement = std::move(announcement);
}

void announceWait() {
  if (gAnnouncement) {
    gAnnouncement();
  }
}

bool wouldWait(int fd, short events) {
  pollfd look{fd, events, 0};
  return ::poll(&look, 1, 0) == 0;
}

bool isFifo(const char* name) {
  struct stat status {};
  return ::stat(name, &status) == 0 && S_ISFIFO(status.st_mode);
}

void setWaitCheck(const StatementCheck* check) {
  gWaitCheck = check;
}

void runWaitCheck() {
  if (gWaitCheck != nullptr) {
    (*gWaitCheck)();
  }
}

bool breakGivesUpWait() {
  return gWaitCheck != nullptr && !gWaitCheck->active() && signals::takeBreak();
}

bool waitCheckDue() {
  return gWaitCheck != nullptr && gWaitCheck->due();
}

}  // namespace sudoku
