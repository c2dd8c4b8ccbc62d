#include "batch/worker_threads.h"

#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#include <utility>
#include <vector>

namespace sudoku::batch {
namespace {

// The stack size a thread of the C library's own would get.
std::size_t defaultStackSize() {
  pthread_attr_t attributes;
  std::size_t size = 0;
  if (pthread_attr_init(&attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
  }
  return size >= (std::size_t{1} << 20) ? size : std::size_t{8} << 20;
}

// The stacks of workers that have ended, each with its guard page, for the
// workers to come; all of one size (the process's default does not change).
class KeptStacks {
 public:
  static constexpr std::size_t kMost = 64;

  // A kept mapping of `bytes`, or nullptr.
  void* take(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    if (stacks_.empty() || bytes_ != bytes) {
      return nullptr;
    }
    void* stack = stacks_.back();
    stacks_.pop_back();
    return stack;
  }
  // Keeps `stack`, or unmaps it when enough are kept.
  void give(void* stack, std::size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      if (stacks_.empty()) {
        bytes_ = bytes;
      }
      if (bytes_ == bytes && stacks_.size() < kMost) {
        stacks_.push_back(stack);
        return;
      }
    }
    ::munmap(stack, bytes);
  }

 private:
  std::mutex mutex_;
  std::vector<void*> stacks_;
  std::size_t bytes_ = 0;
};

KeptStacks& keptStacks() {
  // Never destroyed: the process's exit unmaps what it holds.
  static KeptStacks& stacks = *new KeptStacks;
  return stacks;
}

}  // namespace

WorkerThreads::WorkerThreads(unsigned count, std::function<void(unsigned)> body)
    : body_(std::move(body)),
      stackSize_(defaultStackSize()),
      guardSize_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))),
      slots_(new Slot[count]),
      count_(count) {
  for (unsigned i = 0; i < count; ++i) {
    slots_[i].owner = this;
    slots_[i].index = i;
  }
}

WorkerThreads::~WorkerThreads() {
  join();
  for (unsigned i = 0; i < count_; ++i) {
    if (slots_[i].stack != nullptr) {
      keptStacks().give(slots_[i].stack, guardSize_ + stackSize_);
    }
  }
}

void* WorkerThreads::run(void* slot) {
  Slot& self = *static_cast<Slot*>(slot);
  self.owner->body_(self.index);
  return nullptr;
}

bool WorkerThreads::start(unsigned index) {
  Slot& slot = slots_[index];
  void* mapping = keptStacks().take(guardSize_ + stackSize_);
  if (mapping == nullptr) {
    // Mapped without reserving swap, as the C library maps its stacks; the
    // lowest page stays inaccessible, so that an overflow faults at once.
    mapping = ::mmap(nullptr, guardSize_ + stackSize_, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) {
      return false;
    }
    if (::mprotect(mapping, guardSize_, PROT_NONE) != 0) {
      ::munmap(mapping, guardSize_ + stackSize_);
      return false;
    }
  }
  pthread_attr_t attributes;
  bool started = false;
  if (pthread_attr_init(&attributes) == 0) {
    started = pthread_attr_setstack(&attributes, static_cast<char*>(mapping) + guardSize_,
                                    stackSize_) == 0 &&
              pthread_create(&slot.thread, &attributes, &WorkerThreads::run, &slot) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (!started) {
    keptStacks().give(mapping, guardSize_ + stackSize_);
    return false;
  }
  slot.stack = mapping;
  slot.started.store(true, std::memory_order_release);
  return true;
}

void WorkerThreads::join() {
  for (unsigned i = 0; i < count_; ++i) {
    Slot& slot = slots_[i];
    if (!slot.joined && slot.started.load(std::memory_order_acquire)) {
      pthread_join(slot.thread, nullptr);
      slot.joined = true;
    }
  }
}

}  // namespace sudoku::batch
