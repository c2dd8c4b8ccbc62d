// The break probe as the search polls it: a trigger read at every step, and a
// step called only while the trigger is set, so that a probe with nothing to
// do costs one load and one branch, even inside the search. The library's
// functions make one from the C or the C++ probe of sudoku/engine.h.
#pragma once

#include <csignal>

namespace sudoku {

// How a search is left when the probe's step asks it to stop; the library's
// functions catch it and answer "stopped".
struct SearchStopped {};

struct Probe {
  const volatile std::sig_atomic_t* trigger = nullptr;
  // REQUIRES: non-null where trigger is. True stops the search; it may throw
  // too, and the exception leaves the search as it is.
  bool (*step)(const void* context) = nullptr;
  const void* context = nullptr;

  void poll() const {
    if (trigger != nullptr && *trigger != 0) [[unlikely]] {
      runStep();
    }
  }

 private:
  [[gnu::noinline, gnu::cold]] void runStep() const {
    if (step(context)) {
      throw SearchStopped{};
    }
  }
};

}  // namespace sudoku
