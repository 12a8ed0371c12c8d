// Stopping the research-file imports that are running: each import takes the flag of
// the moment it starts, and a cancel sets that flag and hands later imports a fresh
// one, so an import started after the cancel runs on.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace store::state {

class ImportCancels {
 public:
  using Flag = std::shared_ptr<const std::atomic<bool>>;
  // The flag of imports starting now: set once they are to stop.
  Flag join() {
    std::lock_guard lock(mutex_);
    return current_;
  }
  void cancel_running() {
    std::lock_guard lock(mutex_);
    current_->store(true);
    current_ = std::make_shared<std::atomic<bool>>(false);
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<std::atomic<bool>> current_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace store::state
