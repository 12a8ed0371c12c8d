// A cancel signal for exchanges on other threads: cancel() ends a running exchange at
// once (it wakes the exchange's wait on the network) and any exchange started later.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::http {

class CancelToken {
 public:
  void cancel();
  bool cancelled() const { return cancelled_.load(std::memory_order_acquire); }

  // A running exchange's wake-up, called by cancel(); removing it waits for a call in
  // progress, so that nothing wakes an exchange that has gone.
  std::size_t add_waker(std::function<void()> wake);
  void remove_waker(std::size_t id);

 private:
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::size_t next_id_ = 0;
  std::vector<std::pair<std::size_t, std::function<void()>>> wakers_;
};

}  // namespace platform::http
