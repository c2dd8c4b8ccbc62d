/*
 * Counts the processors the calling thread's affinity mask allows, and never returns 0.
 */
#include <sched.h>

#include <thread>

#include "batch/batch_run.h"

namespace sudoku::batch {

unsigned availableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) {
      return static_cast<unsigned>(count);
    }
  }
  // Reached, for one, when the kernel's mask outgrows cpu_set_t; 0 here means unknown.
  const unsigned known = std::thread::hardware_concurrency();
  return known > 0 ? known : 1;
}

}  // namespace sudoku::batch
