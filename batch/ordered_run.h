// The threads of a batch run: the calling thread makes chunks of work,
// `jobs` threads do them piece by piece, and a writer thread hands them on in
// the order they were made. At most a fixed number of chunks exist at once,
// so that a run of any length takes constant memory, and a chunk goes on as
// soon as it and every chunk before it are done.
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

#include "batch/batch_run.h"
#include "batch/worker_threads.h"

namespace sudoku::batch {

// A Chunk holds up to a limit of items, between Chunk::kLeast and
// Chunk::kMost: clear(limit) empties it and sets the limit, full() and
// size() say how far it is filled. With several jobs the limit follows the
// work: a chunk is made to take about kChunkWork to do, so that fast items
// cost few hand-overs to the writer, and a slow input still sends its
// answers on soon.
//
// The jobs do not take chunks whole: each takes a piece of the oldest chunk
// that has items left, about kPieceWork of them, so that every job has work
// from the first chunk on and the last pieces of a run end close together
// (a chunk taken whole would leave the others waiting for it at the end).
//
// The steps of a run over chunks of type Chunk:
//   bool produce(Chunk&)  fills a chunk (emptied before) up to its limit;
//                         false: the input is over (the chunk may still hold
//                         its last items)
//   void work(Chunk&, std::size_t begin, std::size_t end)
//                         does the work of items [begin, end) of a chunk, on
//                         any thread; pieces of one chunk run at once
//   bool consume(Chunk&)  hands a done chunk on; false stops the run
//   void idle()           called before the writer waits for a chunk, so that
//                         what it holds goes out (a flush)
//   void stop()           tells produce to end soon (its waits end)
// With one job everything runs on the calling thread, chunk after chunk.
inline constexpr std::chrono::nanoseconds kChunkWork = std::chrono::milliseconds(4);
inline constexpr std::chrono::nanoseconds kPieceWork = std::chrono::microseconds(50);

template <class Chunk, class Steps>
void runOnThisThread(Steps& steps) {
  Chunk chunk;
  for (bool more = true; more;) {
    chunk.clear(Chunk::kMost);
    more = steps.produce(chunk);
    steps.work(chunk, 0, chunk.size());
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
  // free, filled (its pieces being taken and worked on) or done.
  //
  // The jobs take pieces without the lock (under it, a job that found it
  // taken slept in the kernel, and pieces end every few microseconds): a
  // slot's claim word holds the low half of its chunk's sequence number, the
  // items taken and the chunk's size. It is stored whole once the chunk is
  // filled, and a piece is taken by a compare-and-swap that finds the same
  // sequence and items left, so no job takes items from a chunk being
  // refilled.
  static_assert(Chunk::kMost + 2 < (1u << 16));
  enum class SlotState { free, filled, done };
  struct Slot {
    Chunk chunk;
    SlotState state = SlotState::free;
    std::atomic<std::uint64_t> claim{0};   // sequence << 32 | taken << 16 | size
    std::atomic<std::size_t> finished{0};  // items whose work is done
  };
  const auto claimWord = [](std::uint64_t sequence, std::size_t taken, std::size_t size) {
    return (sequence & 0xFFFFFFFF) << 32 | static_cast<std::uint64_t>(taken) << 16 | size;
  };
  const std::size_t slotCount = std::min<std::size_t>(2 * jobs + 2, 64);
  std::vector<Slot> slots(slotCount);
  std::deque<std::uint64_t> open;  // filled chunks with items not yet taken
  std::uint64_t made = 0;
  // The work per item, averaged over the last pieces (0: none measured yet).
  std::atomic<std::int64_t> nanosPerItem{0};
  bool inputOver = false, stopped = false;
  bool spread = false;  // more than one chunk's input: the workers are called
  // Workers started; the first one's starts are over; workers waiting for a
  // chunk; whether the system gave every thread asked for so far.
  unsigned started = 1, waiting = 0;
  bool startsOver = false, mayStart = true;
  std::mutex mutex;
  std::condition_variable slotFreed, chunkFilled, chunkDone;

  // Pieces of about kPieceWork, one item while nothing is measured yet.
  const auto pieceSize = [&] {
    const std::int64_t perItem = nanosPerItem.load(std::memory_order_relaxed);
    if (perItem <= 0) {
      return std::size_t{1};
    }
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(kPieceWork.count() / perItem, 1, Chunk::kMost));
  };
  // Takes the next piece of chunk `sequence` into [begin, end); false when
  // none is left.
  const auto takePiece = [&](std::uint64_t sequence, std::size_t& begin, std::size_t& end) {
    std::atomic<std::uint64_t>& claim = slots[sequence % slotCount].claim;
    std::uint64_t word = claim.load(std::memory_order_acquire);
    for (;;) {
      const std::size_t taken = (word >> 16) & 0xFFFF, size = word & 0xFFFF;
      if (word >> 32 != (sequence & 0xFFFFFFFF) || taken == size) {
        return false;
      }
      begin = taken;
      end = std::min(size, taken + pieceSize());
      if (claim.compare_exchange_weak(word, claimWord(sequence, end, size),
                                      std::memory_order_acquire)) {
        return true;
      }
    }
  };

  // The first worker starts with the run, while this thread opens and reads
  // the input. Once a first chunk is full and more input follows, it starts
  // others before it takes any work, one for each processor the run may use,
  // so that this thread goes on reading meanwhile (a thread's start costs
  // tens of microseconds, and its first run on an idle processor more); an
  // input of one chunk costs one thread. Jobs beyond the processors start as
  // the chunks call for them, when a chunk finds every worker busy: a
  // thousand threads at once would cost memory and wake-ups for nothing.
  // Where the system gives no more threads (a limit on processes), those
  // there are do the work.
  const unsigned atOnce = std::min(jobs, availableProcessors());
  WorkerThreads* threads = nullptr;
  const auto worker = [&](unsigned index) {
    std::unique_lock lock(mutex);
    if (index == 0) {
      chunkFilled.wait(lock, [&] { return stopped || spread || inputOver; });
      unsigned count = 1;
      if (spread && !stopped) {
        lock.unlock();
        while (count < atOnce && threads->start(count)) {
          ++count;
        }
        lock.lock();
      }
      started = count;
      mayStart = count == atOnce;
      startsOver = true;
    }
    for (;;) {
      ++waiting;
      chunkFilled.wait(lock, [&] { return stopped || !open.empty() || inputOver; });
      --waiting;
      if (stopped || open.empty()) {
        return;
      }
      const std::uint64_t sequence = open.front();
      Slot& slot = slots[sequence % slotCount];
      lock.unlock();
      for (std::size_t begin = 0, end = 0; takePiece(sequence, begin, end);) {
        const auto started = std::chrono::steady_clock::now();
        steps.work(slot.chunk, begin, end);
        const auto spent = std::chrono::steady_clock::now() - started;
        const std::int64_t perItem =
            std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count() /
            static_cast<std::int64_t>(end - begin);
        const std::int64_t average = nanosPerItem.load(std::memory_order_relaxed);
        nanosPerItem.store(average == 0 ? perItem : (3 * average + perItem) / 4,
                           std::memory_order_relaxed);
        const std::size_t size = slot.chunk.size();
        if (slot.finished.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) ==
            size) {
          std::lock_guard guard(mutex);
          slot.state = SlotState::done;
          chunkDone.notify_one();
        }
      }
      lock.lock();
      // Every piece of this chunk is taken: the jobs go on with the next.
      if (!open.empty() && open.front() == sequence) {
        open.pop_front();
      }
    }
  };

  auto writer = [&] {
    for (std::uint64_t next = 0;; ++next) {
      Slot* slot = nullptr;
      {
        std::unique_lock lock(mutex);
        const auto ready = [&] {
          return slots[next % slotCount].state == SlotState::done || (inputOver && next == made);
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
        slot = &slots[next % slotCount];
      }
      const bool goOn = steps.consume(slot->chunk);
      std::lock_guard lock(mutex);
      if (!goOn) {
        stopped = true;
        chunkFilled.notify_all();
        slotFreed.notify_all();
        steps.stop();
        return;
      }
      slot->state = SlotState::free;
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

  WorkerThreads workers(jobs, worker);
  threads = &workers;
  // Without any worker this thread does the work.
  const bool working = workers.start(0);
  std::size_t limit = Chunk::kLeast;
  for (bool more = true; more;) {
    Slot* slot = nullptr;
    std::int64_t perItem = 0;
    {
      std::unique_lock lock(mutex);
      slotFreed.wait(lock,
                     [&] { return stopped || slots[made % slotCount].state == SlotState::free; });
      if (stopped) {
        break;
      }
      slot = &slots[made % slotCount];
      perItem = nanosPerItem.load(std::memory_order_relaxed);
    }
    // From the least, at most twice the last chunk's limit: the first answers
    // come soon.
    const std::size_t byWork =
        perItem <= 0 ? Chunk::kMost
                     : static_cast<std::size_t>(std::clamp<std::int64_t>(
                           kChunkWork.count() / perItem, static_cast<std::int64_t>(Chunk::kLeast),
                           static_cast<std::int64_t>(Chunk::kMost)));
    limit = std::min(byWork, 2 * limit);
    slot->chunk.clear(limit);
    slot->finished.store(0, std::memory_order_relaxed);
    more = steps.produce(slot->chunk);
    if (!working) {
      steps.work(slot->chunk, 0, slot->chunk.size());
    }
    std::unique_lock lock(mutex);
    if (stopped) {
      break;
    }
    spread = spread || more;
    const bool startOne = working && startsOver && mayStart && waiting == 0 && started < jobs &&
                          slot->chunk.size() > 0;
    if (!working || slot->chunk.size() == 0) {
      slot->state = SlotState::done;
      chunkDone.notify_one();
    } else {
      slot->state = SlotState::filled;
      slot->claim.store(claimWord(made, 0, slot->chunk.size()), std::memory_order_release);
      open.push_back(made);
      chunkFilled.notify_all();
    }
    ++made;
    if (startOne) {
      const unsigned index = started;
      lock.unlock();
      const bool ok = workers.start(index);
      lock.lock();
      started += ok ? 1 : 0;
      mayStart = ok;
    }
  }
  {
    std::lock_guard lock(mutex);
    inputOver = true;
    chunkFilled.notify_all();
    chunkDone.notify_all();
  }
  workers.join();
  writing.join();
}

}  // namespace sudoku::batch
