// ExitSteps: how an update restart ends the program's sessions and then leaves it.
//
// The updater cannot name the program's composition (which builds on it) nor the
// window's loop, so both steps are handed in as managed state: the composition gives
// the sessions' end (browser sessions, then agent sessions, each stopped in its own
// way), the desktop program gives its orderly exit (the shutdown steps: the window's
// geometry saved, sessions and child processes ended, the runtime stopped). Without
// them the restart ends the sessions' process groups and the process at once.
#pragma once

#include <functional>
#include <mutex>

namespace commands::updater {

class ExitSteps {
 public:
  using Step = std::function<void()>;

  void set_end_sessions(Step step) {
    std::lock_guard lock(mutex_);
    end_sessions_ = std::move(step);
  }
  void set_leave(Step step) {
    std::lock_guard lock(mutex_);
    leave_ = std::move(step);
  }
  // Runs the step; false when there is none.
  bool end_sessions() const { return run(&ExitSteps::end_sessions_); }
  bool leave() const { return run(&ExitSteps::leave_); }

 private:
  bool run(Step ExitSteps::*which) const {
    Step step;
    {
      std::lock_guard lock(mutex_);
      step = this->*which;
    }
    if (!step) return false;
    step();
    return true;
  }

  mutable std::mutex mutex_;
  Step end_sessions_;
  Step leave_;
};

}  // namespace commands::updater
