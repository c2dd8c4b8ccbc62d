// The threads of a batch run's workers, on stacks mapped here. A thread on a
// stack of the C library's own gives the unused part of that stack back as it
// ends (madvise), and each such call flushes the address translations of
// every processor that runs the process: when a run's workers all end at
// once, those flushes cost a millisecond or more of the run's end. A thread
// on a stack of its caller's ends without that call. Unmapping the stacks
// afterwards costs the same flushes once per stack, so, as the C library
// keeps its own stacks for its next threads, the stacks stay mapped for the
// next run's workers (a few dozen at most; the rest are unmapped), and a
// process that runs once leaves them to its exit.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

namespace sudoku::batch {

class WorkerThreads {
 public:
  // Room for `count` threads; thread i runs body(i).
  WorkerThreads(unsigned count, std::function<void(unsigned)> body);
  // Joins the threads that started, then keeps their stacks for the next.
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Starts thread `index` (below count, once); false when the system gives
  // no thread or no stack (a limit on processes or on memory). The caller
  // starts thread 0; thread 0 or the caller the others.
  bool start(unsigned index);
  // Joins every thread started: thread 0 first, then those it or the caller
  // started.
  void join();

 private:
  struct Slot {
    pthread_t thread{};
    void* stack = nullptr;  // the mapping, guard page first
    std::atomic<bool> started{false};
    bool joined = false;
    WorkerThreads* owner = nullptr;
    unsigned index = 0;
  };
  static void* run(void* slot);

  std::function<void(unsigned)> body_;
  std::size_t stackSize_;
  std::size_t guardSize_;
  std::unique_ptr<Slot[]> slots_;
  unsigned count_;
};

}  // namespace sudoku::batch
