// The check point that runs before every statement of the program, inside
// loops too. At most one per-statement step is installed; it runs only while
// its trigger (a flag that a signal handler sets) is non-zero, so a check with
// nothing to do costs one load and one branch, even inside the search.
#pragma once

#include <csignal>
#include <functional>
#include <utility>

#include "console/contract.h"

namespace sudoku {

class StatementCheck {
 public:
  StatementCheck() = default;  // no step installed: the check does nothing

  // Installs the per-statement step; only one is ever installed.
  void install(const volatile std::sig_atomic_t& trigger, std::function<void()> step) {
    SUDOKU_REQUIRE(!step_ && step);
    trigger_ = &trigger;
    step_ = std::move(step);
  }

  // From now on the check does nothing: the run is ending, and the
  // termination sequence has no statements.
  void suspend() {
    trigger_ = nullptr;
    suspended_ = true;
  }

  // Whether the run is ending (suspend was called).
  bool suspended() const { return suspended_; }
  // Whether the step would run now.
  bool due() const { return trigger_ != nullptr && *trigger_ != 0; }
  // The trigger of the installed step (null before install and once
  // suspended): a caller that polls it itself runs this check only when it
  // is set, as the search does.
  const volatile std::sig_atomic_t* trigger() const { return trigger_; }

  void operator()() const {
    if (due()) {
      step_();
    }
  }

 private:
  const volatile std::sig_atomic_t* trigger_ = nullptr;
  std::function<void()> step_;
  bool suspended_ = false;
};

}  // namespace sudoku
