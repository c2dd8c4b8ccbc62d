#include "batch/progress_line.h"

#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

#include "batch/write_whole.h"

namespace sudoku::batch {
namespace {

constexpr auto kFirstDraw = std::chrono::seconds(1);
constexpr auto kRedraw = std::chrono::milliseconds(100);

// Writes to the terminal without ever stopping for it: with SIGTTOU blocked
// a write from a background job goes through instead of stopping the job.
void writeToTerminal(int fd, const std::string& bytes) {
  sigset_t blocked, before;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  // Progress is a courtesy: a refused line is not a fault.
  static_cast<void>(writeWhole(fd, bytes));
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Drawn only while the run is the terminal's foreground job, so that a job
// in the background does not write over the shell's line.
bool inForeground(int fd) {
  return ::tcgetpgrp(fd) == ::getpgrp();
}

}  // namespace

std::string progressText(const std::string& programName, std::uint64_t done, double seconds,
                         std::optional<double> share) {
  std::string text =
      programName + ": " + std::to_string(done) + (done == 1 ? " puzzle" : " puzzles");
  if (seconds > 0) {
    text += ", " + std::to_string(static_cast<std::uint64_t>(static_cast<double>(done) / seconds)) +
            "/s";
  }
  if (share) {
    const int percent = static_cast<int>(*share * 100);
    text += ", " + std::to_string(percent < 0 ? 0 : percent > 100 ? 100 : percent) + "%";
  }
  return text;
}

ProgressLine::ProgressLine(int fd, bool enabled, std::string programName)
    : fd_(fd),
      enabled_(enabled && ::isatty(fd) == 1),
      programName_(std::move(programName)),
      start_(std::chrono::steady_clock::now()),
      nextDraw_(start_ + kFirstDraw) {}

void ProgressLine::update(std::uint64_t done, std::optional<double> share) {
  if (!enabled_) {
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now < nextDraw_) {
    return;
  }
  nextDraw_ = now + kRedraw;
  if (!inForeground(fd_)) {
    return;
  }
  const double seconds = std::chrono::duration<double>(now - start_).count();
  draw(progressText(programName_, done, seconds, share));
}

void ProgressLine::draw(const std::string& text) {
  // One column short of the terminal's width, so that it never wraps.
  std::string line = text;
  winsize size{};
  if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && line.size() >= size.ws_col) {
    line.resize(size.ws_col - 1u);
  }
  std::string bytes = "\r" + line;
  if (line.size() < shownLength_) {
    bytes += std::string(shownLength_ - line.size(), ' ') + "\r" + line;
  }
  writeToTerminal(fd_, bytes);
  shownLength_ = line.size();
}

void ProgressLine::clear() {
  if (shownLength_ == 0) {
    return;
  }
  writeToTerminal(fd_, "\r" + std::string(shownLength_, ' ') + "\r");
  shownLength_ = 0;
}

}  // namespace sudoku::batch
