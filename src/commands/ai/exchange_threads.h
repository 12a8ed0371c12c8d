// ExchangeThreads: the threads the proxied AI exchanges run on.
//
// An exchange streams for as long as the provider answers, often minutes, so each has a
// thread of its own rather than a place in the blocking pool. Their number is bounded,
// and they are joined, never detached: the shared states they use are released at exit,
// so shutdown stops taking new ones, has the caller cancel the running ones, and waits
// for the last to end.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace commands::ai {

// Exchanges running at once; one more is refused until one ends.
inline constexpr std::size_t kMaxRunningExchanges = 32;

class ExchangeThreads {
 public:
  ExchangeThreads() = default;
  ExchangeThreads(const ExchangeThreads&) = delete;
  ExchangeThreads& operator=(const ExchangeThreads&) = delete;
  ~ExchangeThreads();  // joins what still runs

  // Runs `work` on a thread of its own; false, with nothing started, when
  // kMaxRunningExchanges run already or shutdown has begun. `work` must not throw.
  bool start(std::function<void()> work);

  // Refuses new exchanges from now on; what runs goes on.
  void refuse_new();
  // Waits for every running exchange to end and joins the threads. Call refuse_new and
  // cancel the exchanges first, or this waits for them to end on their own.
  void join_all();

  std::size_t running() const;

 private:
  void finished(std::uint64_t id);
  void join_finished(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable ended_;
  bool refusing_ = false;
  std::uint64_t next_id_ = 0;
  std::unordered_map<std::uint64_t, std::thread> running_;
  std::vector<std::thread> finished_;  // ended, not yet joined
};

}  // namespace commands::ai
