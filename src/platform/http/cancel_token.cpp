/*
 * Sets the cancel flag before running the wakers, so a woken exchange finds it set. Wakers run
 * under the mutex, so they must not call cancel(), add_waker() or remove_waker().
 */
#include "platform/http/cancel_token.h"

#include <algorithm>

namespace platform::http {

void CancelToken::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_.store(true, std::memory_order_release);
  for (auto& [id, wake] : wakers_) wake();
}

std::size_t CancelToken::add_waker(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wakers_.emplace_back(next_id_, std::move(wake));
  return next_id_++;
}

void CancelToken::remove_waker(std::size_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(wakers_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace platform::http
