// Exchange threads with per-provider slots and queues.
#include "commands/ai/exchange_threads.h"

namespace commands::ai {

ExchangeThreads::~ExchangeThreads() {
  refuse_new();
  join_all();
}

std::optional<ExchangeThreads::Ticket> ExchangeThreads::submit(Job job) {
  std::unique_lock lock(mutex_);
  join_finished(lock);
  if (refusing_) return std::nullopt;
  const Ticket ticket = next_ticket_++;
  Slots& slots = slots_[job.key];
  if (slots.running >= per_key_) {
    if (job.on_queued) job.on_queued(slots.waiting.size());
    slots.waiting.push_back(Queued{ticket, std::move(job)});
    return ticket;
  }
  ++slots.running;
  start_thread(lock, [this, job = std::move(job)](std::uint64_t id) mutable { run_jobs(id, std::move(job)); });
  return ticket;
}

bool ExchangeThreads::withdraw(Ticket ticket) {
  std::unique_lock lock(mutex_);
  for (auto& [key, slots] : slots_) {
    for (auto it = slots.waiting.begin(); it != slots.waiting.end(); ++it) {
      if (it->ticket != ticket) continue;
      auto abandon = std::move(it->job.abandon);
      slots.waiting.erase(it);
      // A thread of its own: the caller may hold a lock that the abandon needs.
      start_thread(lock, [this, abandon = std::move(abandon)](std::uint64_t id) {
        if (abandon) abandon();
        finished(id);
      });
      return true;
    }
  }
  return false;
}

void ExchangeThreads::refuse_new() {
  std::vector<Job> abandoned;
  {
    std::lock_guard lock(mutex_);
    refusing_ = true;
    for (auto& [key, slots] : slots_) {
      for (auto& queued : slots.waiting) abandoned.push_back(std::move(queued.job));
      slots.waiting.clear();
    }
  }
  for (auto& job : abandoned) {
    if (job.abandon) job.abandon();
  }
}

void ExchangeThreads::join_all() {
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [this] { return threads_.empty(); });
  join_finished(lock);
}

void ExchangeThreads::set_per_key(std::size_t per_key) {
  std::lock_guard lock(mutex_);
  per_key_ = per_key;
}

std::size_t ExchangeThreads::running() const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& [key, slots] : slots_) n += slots.running;
  return n;
}

std::size_t ExchangeThreads::running(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = slots_.find(key);
  return it == slots_.end() ? 0 : it->second.running;
}

std::size_t ExchangeThreads::queued(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = slots_.find(key);
  return it == slots_.end() ? 0 : it->second.waiting.size();
}

void ExchangeThreads::start_thread(std::unique_lock<std::mutex>& lock, std::function<void(std::uint64_t)> work) {
  (void)lock;
  const std::uint64_t id = next_thread_++;
  // Made under the lock, so the thread's own end (which takes it) finds its entry.
  threads_.emplace(id, std::thread([id, work = std::move(work)] { work(id); }));
}

void ExchangeThreads::run_jobs(std::uint64_t thread_id, Job job) {
  for (;;) {
    job.run();
    std::unique_lock lock(mutex_);
    Slots& slots = slots_[job.key];
    if (slots.waiting.empty() || refusing_) {
      // The slot is free the moment the exchange is over, whatever the thread does next.
      --slots.running;
      if (slots.running == 0 && slots.waiting.empty()) slots_.erase(job.key);
      lock.unlock();
      finished(thread_id);
      return;
    }
    // The slot passes straight to the next in line, on this thread.
    job = std::move(slots.waiting.front().job);
    slots.waiting.pop_front();
  }
}

void ExchangeThreads::finished(std::uint64_t thread_id) {
  std::lock_guard lock(mutex_);
  auto it = threads_.find(thread_id);
  if (it == threads_.end()) return;
  finished_.push_back(std::move(it->second));
  threads_.erase(it);
  ended_.notify_all();
}

void ExchangeThreads::join_finished(std::unique_lock<std::mutex>& lock) {
  std::vector<std::thread> done = std::move(finished_);
  finished_.clear();
  lock.unlock();
  // Each has returned from its work or is about to: the joins are short.
  for (auto& thread : done) thread.join();
  lock.lock();
}

}  // namespace commands::ai
