// The batch's worker threads: each runs its body once on a stack of its own,
// and a run's stacks serve the next run's workers instead of being unmapped.
#include "batch/worker_threads.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

namespace sudoku::batch {
namespace {

// The stacks (their lowest addresses) that `count` workers ran on; each
// worker after the first is started by worker 0, as a batch run does.
std::set<void*> stacksOfARun(unsigned count) {
  std::mutex mutex;
  std::set<void*> stacks;
  unsigned ran = 0;
  WorkerThreads* threads = nullptr;
  WorkerThreads workers(count, [&](unsigned index) {
    if (index == 0) {
      for (unsigned i = 1; i < count; ++i) {
        EXPECT_TRUE(threads->start(i));
      }
    }
    pthread_attr_t attributes;
    void* base = nullptr;
    std::size_t size = 0;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstack(&attributes, &base, &size);
    pthread_attr_destroy(&attributes);
    const std::lock_guard lock(mutex);
    stacks.insert(base);
    ++ran;
  });
  threads = &workers;
  EXPECT_TRUE(workers.start(0));
  workers.join();
  EXPECT_EQ(ran, count);
  EXPECT_EQ(stacks.size(), count);
  return stacks;
}

// The mappings of this process of exactly `bytes`, as /proc/self/maps lists
// them.
std::size_t mappingsOf(std::size_t bytes) {
  std::ifstream maps("/proc/self/maps");
  std::size_t count = 0;
  for (std::string line; std::getline(maps, line);) {
    std::uintptr_t from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &from, &to) == 2 &&
        to - from == bytes) {
      ++count;
    }
  }
  return count;
}

// Unmapping a stack costs every processor that ran the process a flush of
// its address translations, so the stacks of ended workers stay mapped for
// the next ones; a few dozen, not every stack a run of many jobs had.
TEST(WorkerThreads, KeepsAFewDozenStacksOfEndedWorkers) {
  pthread_attr_t attributes;
  std::size_t stackSize = 0;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  pthread_attr_getstacksize(&attributes, &stackSize);
  pthread_attr_destroy(&attributes);
  stacksOfARun(100);
  stacksOfARun(6);
  // The kept stacks, and the few the C library keeps of its own threads'.
  EXPECT_LE(mappingsOf(stackSize), 64u + 8u);
  EXPECT_GE(mappingsOf(stackSize), 64u);
}

}  // namespace
}  // namespace sudoku::batch
