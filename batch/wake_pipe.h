// A pipe that tells a thread waiting for input that the run is to stop: its
// read end becomes readable once raised.
#pragma once

#include <atomic>

namespace sudoku::batch {

class WakePipe {
 public:
  WakePipe();
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  void raise();
  bool raised() const { return raised_.load(std::memory_order_acquire); }
  int fd() const { return read_; }  // -1 when no pipe could be made

 private:
  int read_ = -1;
  int write_ = -1;
  std::atomic<bool> raised_{false};
};

}  // namespace sudoku::batch
