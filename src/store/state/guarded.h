// A value behind a mutual-exclusion lock that remembers an abandoned holder.
//
// An operation that throws while holding the lock may have left the value half
// changed, so the lock is then marked poisoned: that call gets an io error naming the
// failure and every later call gets the lock error. Nothing is reopened or repaired.
#pragma once

#include <exception>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "base/result.h"
#include "store/common/store_error.h"
#include "store/common/store_result.h"

namespace store::state {

template <typename T>
class Guarded {
 public:
  Guarded() = default;
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // fn: (T&) -> Result<X>; runs with the lock held.
  template <typename F>
  auto with(F&& fn) -> std::invoke_result_t<F, T&> {
    std::lock_guard<std::mutex> lock(mutex_);
    if (poisoned_) return base::Err(StoreError::lock());
    try {
      return std::forward<F>(fn)(value_);
    } catch (const std::exception& e) {
      poisoned_ = true;
      return base::Err(StoreError::io(std::string("store operation aborted: ") + e.what()));
    } catch (...) {
      poisoned_ = true;
      return base::Err(StoreError::io("store operation aborted"));
    }
  }

  bool poisoned() {
    std::lock_guard<std::mutex> lock(mutex_);
    return poisoned_;
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  T value_{};
};

}  // namespace store::state
