// ExchangeThreads: the threads the proxied AI exchanges run on, with a bound per
// provider and a queue behind it.
//
// An exchange streams for as long as the provider answers, often minutes, so each has a
// thread of its own rather than a place in the blocking pool. Each upstream origin (the
// key of a job) runs a bounded number at once; more wait in that origin's queue, in
// order, holding no thread, so slow exchanges of one upstream never refuse or hold up
// another, even one of the same provider.
// A job that leaves the queue unrun (its cancel, or shutdown) runs its `abandon` instead.
// The threads are joined, never detached: the shared states they use are released at
// exit, so shutdown stops taking new jobs, abandons the queued ones, has the caller
// cancel the running ones, and waits for the last to end.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace commands::ai {

// Exchanges of one upstream origin running at once; more wait for a slot.
inline constexpr std::size_t kExchangesPerProvider = 32;

class ExchangeThreads {
 public:
  struct Job {
    std::string key;                 // the upstream origin: its exchanges share its slots
    std::function<void()> run;       // the exchange; must not throw
    std::function<void()> abandon;   // in place of run when the job leaves the queue unrun; must not throw
    // Told, before the job can start, that it waits behind `ahead` others; quick and
    // must not throw (it runs under the threads' lock, so that no start overtakes it).
    std::function<void(std::size_t ahead)> on_queued;
  };
  using Ticket = std::uint64_t;

  explicit ExchangeThreads(std::size_t per_key = kExchangesPerProvider) : per_key_(per_key) {}
  ExchangeThreads(const ExchangeThreads&) = delete;
  ExchangeThreads& operator=(const ExchangeThreads&) = delete;
  ~ExchangeThreads();  // abandons what waits, joins what runs

  // Starts the job on a thread of its own when its key has a free slot, or queues it.
  // None, with nothing run, once shutdown has begun.
  std::optional<Ticket> submit(Job job);
  // Takes a queued job out of its queue and runs its abandon on a thread of its own;
  // false when it has started already or is gone. Quick and lock-free towards callers'
  // own locks, so a cancel signal's wake-up may call it.
  bool withdraw(Ticket ticket);

  // Refuses new jobs from now on and abandons the queued ones; what runs goes on.
  void refuse_new();
  // Waits for every running exchange to end and joins the threads. Call refuse_new and
  // cancel the exchanges first, or this waits for them to end on their own.
  void join_all();

  // The bound per key for jobs submitted from now on; tests lower it.
  void set_per_key(std::size_t per_key);

  std::size_t running() const;
  std::size_t running(const std::string& key) const;
  std::size_t queued(const std::string& key) const;

 private:
  struct Queued {
    Ticket ticket;
    Job job;
  };
  struct Slots {
    std::size_t running = 0;
    std::deque<Queued> waiting;
  };
  // Starts a thread under the lock; `work` runs the job, then what its key queued next.
  void start_thread(std::unique_lock<std::mutex>& lock, std::function<void(std::uint64_t)> work);
  void run_jobs(std::uint64_t thread_id, Job job);
  void finished(std::uint64_t thread_id);
  void join_finished(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable ended_;
  std::size_t per_key_;
  bool refusing_ = false;
  Ticket next_ticket_ = 0;
  std::uint64_t next_thread_ = 0;
  std::map<std::string, Slots> slots_;
  std::unordered_map<std::uint64_t, std::thread> threads_;
  std::vector<std::thread> finished_;  // ended, not yet joined
};

}  // namespace commands::ai
