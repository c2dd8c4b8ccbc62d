/*
 * Supplies the hooks around a blocking call and the probes made before one.
 */
#include "console/blocking_call.h"

#include <poll.h>
#include <sys/stat.h>

namespace sudoku {

void Waits::announce() const {
  if (shown_ != nullptr) {
    shown_->showNow();
  }
}

void Waits::runCheck() const {
  if (check_ != nullptr) {
    (*check_)();
  }
}

bool Waits::checkDue() const {
  return check_ != nullptr && check_->due();
}

bool Waits::breakGivesUp() const {
  // Tested last because takeBreak uses up the break it reports.
  return check_ != nullptr && check_->suspended() && signals::takeBreak();
}

bool wouldWait(int fd, short events) {
  pollfd look{fd, events, 0};
  // The zero timeout returns at once; errors and hang-ups count as not waiting.
  return ::poll(&look, 1, 0) == 0;
}

bool isFifo(const char* name) {
  struct stat status {};
  return ::stat(name, &status) == 0 && S_ISFIFO(status.st_mode);
}

}  // namespace sudoku
