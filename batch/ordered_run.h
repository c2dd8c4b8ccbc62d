// The threads of a batch run: the calling thread makes chunks of work,
// `jobs` threads do them, and a writer thread hands them on in the order
// they were made. At most a fixed number of chunks exist at once, so that a
// run of any length takes constant memory, and a chunk goes on as soon as it
// and every chunk before it are done.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace sudoku::batch {

// A Chunk holds up to a limit of items, between Chunk::kLeast and
// Chunk::kMost: clear(limit) empties it and sets the limit, full() and
// size() say how far it is filled. With several jobs the limit follows the
// work: a chunk is made to take about kChunkWork to do, so that fast items
// cost few hand-overs between threads (each costs some microseconds) and
// slow ones still spread evenly over the jobs at the end of a run.
//
// The steps of a run over chunks of type Chunk:
//   bool produce(Chunk&)  fills a chunk (emptied before) up to its limit;
//                         false: the input is over (the chunk may still hold
//                         its last items)
//   void work(Chunk&)     does a chunk's work, on any thread
//   bool consume(Chunk&)  hands a done chunk on; false stops the run
//   void idle()           called before the writer waits for a chunk, so that
//                         what it holds goes out (a flush)
//   void stop()           tells produce to end soon (its waits end)
// With one job everything runs on the calling thread, chunk after chunk.
inline constexpr std::chrono::nanoseconds kChunkWork = std::chrono::milliseconds(4);

template <class Chunk, class Steps>
void runOnThisThread(Steps& steps) {
  Chunk chunk;
  for (bool more = true; more;) {
    chunk.clear(Chunk::kMost);
    more = steps.produce(chunk);
    steps.work(chunk);
    if (!steps.consume(chunk)) {
      return;
    }
    if (!chunk.full()) {
      steps.idle();  // the input may wait now, or is over
    }
  }
}

template <class Chunk, class Steps>
void runInOrder(unsigned jobs, Steps& steps) {
  if (jobs <= 1) {
    runOnThisThread<Chunk>(steps);
    return;
  }

  // Each chunk's slot is its sequence number modulo the slot count; a slot is
  // free, filled (waiting for a worker or worked on) or done.
  enum class SlotState { free, filled, done };
  const std::size_t slotCount = std::min<std::size_t>(2 * jobs + 2, 64);
  std::vector<Chunk> chunks(slotCount);
  std::vector<SlotState> states(slotCount, SlotState::free);
  std::deque<std::uint64_t> queue;  // filled, not yet taken by a worker
  std::uint64_t made = 0;
  unsigned idle = 0;  // workers waiting for a chunk
  // The last chunk's work per item, as its worker measured it (0: none yet).
  std::atomic<std::int64_t> nanosPerItem{0};
  bool inputOver = false, stopped = false;
  std::mutex mutex;
  std::condition_variable slotFreed, chunkFilled, chunkDone;

  auto worker = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      ++idle;
      chunkFilled.wait(lock, [&] { return stopped || !queue.empty() || inputOver; });
      --idle;
      if (stopped || queue.empty()) {
        return;
      }
      const std::uint64_t sequence = queue.front();
      queue.pop_front();
      lock.unlock();
      Chunk& chunk = chunks[sequence % slotCount];
      const auto start = std::chrono::steady_clock::now();
      steps.work(chunk);
      const auto spent = std::chrono::steady_clock::now() - start;
      if (chunk.size() > 0) {
        nanosPerItem.store(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count() /
                               static_cast<std::int64_t>(chunk.size()),
                           std::memory_order_relaxed);
      }
      lock.lock();
      states[sequence % slotCount] = SlotState::done;
      chunkDone.notify_one();
    }
  };

  auto writer = [&] {
    for (std::uint64_t next = 0;; ++next) {
      Chunk* chunk = nullptr;
      {
        std::unique_lock lock(mutex);
        const auto ready = [&] {
          return states[next % slotCount] == SlotState::done || (inputOver && next == made);
        };
        if (!ready()) {
          lock.unlock();
          steps.idle();
          lock.lock();
          chunkDone.wait(lock, ready);
        }
        if (inputOver && next == made) {
          return;
        }
        chunk = &chunks[next % slotCount];
      }
      const bool goOn = steps.consume(*chunk);
      std::lock_guard lock(mutex);
      if (!goOn) {
        stopped = true;
        chunkFilled.notify_all();
        slotFreed.notify_all();
        steps.stop();
        return;
      }
      states[next % slotCount] = SlotState::free;
      slotFreed.notify_one();
    }
  };

  // Without a writer thread the run is one thread's.
  std::thread writing;
  try {
    writing = std::thread(writer);
  } catch (const std::system_error&) {
    runOnThisThread<Chunk>(steps);
    return;
  }

  // Workers are started as the chunks call for them, up to `jobs`: a short
  // input costs one or two threads' start, not all of them. Where the system
  // gives no more threads (a limit on processes), those there are do the
  // work, and without any this thread does it.
  std::vector<std::thread> workers;
  workers.reserve(jobs);
  bool mayStart = true;
  std::size_t limit = Chunk::kLeast;
  for (bool more = true; more;) {
    Chunk* chunk = nullptr;
    {
      std::unique_lock lock(mutex);
      slotFreed.wait(lock, [&] { return stopped || states[made % slotCount] == SlotState::free; });
      if (stopped) {
        break;
      }
      chunk = &chunks[made % slotCount];
    }
    // From the least, at most twice the last chunk's limit: a short input
    // still spreads over several jobs.
    const std::int64_t perItem = nanosPerItem.load(std::memory_order_relaxed);
    const std::size_t byWork =
        perItem <= 0 ? Chunk::kLeast
                     : static_cast<std::size_t>(std::clamp<std::int64_t>(
                           kChunkWork.count() / perItem, static_cast<std::int64_t>(Chunk::kLeast),
                           static_cast<std::int64_t>(Chunk::kMost)));
    limit = std::min(byWork, 2 * limit);
    chunk->clear(limit);
    more = steps.produce(*chunk);
    bool start = false;
    {
      std::lock_guard lock(mutex);
      start = mayStart && idle == 0 && workers.size() < jobs;
    }
    if (start) {
      try {
        workers.emplace_back(worker);
      } catch (const std::system_error&) {
        mayStart = false;
      }
    }
    if (workers.empty()) {
      steps.work(*chunk);
    }
    std::lock_guard lock(mutex);
    if (stopped) {
      break;
    }
    if (workers.empty()) {
      states[made % slotCount] = SlotState::done;
      chunkDone.notify_one();
    } else {
      states[made % slotCount] = SlotState::filled;
      queue.push_back(made);
      chunkFilled.notify_one();
    }
    ++made;
  }
  {
    std::lock_guard lock(mutex);
    inputOver = true;
    chunkFilled.notify_all();
    chunkDone.notify_all();
  }
  for (std::thread& thread : workers) {
    thread.join();
  }
  writing.join();
}

}  // namespace sudoku::batch
