// Bounded, joined exchange threads.
#include "commands/ai/exchange_threads.h"

namespace commands::ai {

ExchangeThreads::~ExchangeThreads() {
  refuse_new();
  join_all();
}

bool ExchangeThreads::start(std::function<void()> work) {
  std::unique_lock lock(mutex_);
  join_finished(lock);
  if (refusing_ || running_.size() >= kMaxRunningExchanges) return false;
  const std::uint64_t id = next_id_++;
  // Made under the lock, so the thread's own end (which takes it) finds its entry.
  running_.emplace(id, std::thread([this, id, work = std::move(work)] {
                     work();
                     finished(id);
                   }));
  return true;
}

void ExchangeThreads::refuse_new() {
  std::lock_guard lock(mutex_);
  refusing_ = true;
}

void ExchangeThreads::join_all() {
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [this] { return running_.empty(); });
  join_finished(lock);
}

std::size_t ExchangeThreads::running() const {
  std::lock_guard lock(mutex_);
  return running_.size();
}

void ExchangeThreads::finished(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto it = running_.find(id);
  if (it == running_.end()) return;
  finished_.push_back(std::move(it->second));
  running_.erase(it);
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
