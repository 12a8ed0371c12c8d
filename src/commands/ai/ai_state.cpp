// The cancel map of the AI commands.
#include "commands/ai/ai_state.h"

#include <optional>
#include <utility>
#include <vector>

namespace commands::ai {

void CancelSignal::fire() {
  std::lock_guard lock(mutex_);
  permit_ = true;
  for (auto& [id, waker] : wakers_) waker();
}

bool CancelSignal::try_take() {
  std::lock_guard lock(mutex_);
  const bool fired = permit_;
  permit_ = false;
  return fired;
}

bool CancelSignal::fired() {
  std::lock_guard lock(mutex_);
  return permit_;
}

std::size_t CancelSignal::add_waker(Waker waker) {
  std::lock_guard lock(mutex_);
  const std::size_t id = next_waker_++;
  wakers_.emplace(id, std::move(waker));
  return id;
}

void CancelSignal::remove_waker(std::size_t id) {
  std::lock_guard lock(mutex_);
  wakers_.erase(id);
}

AiState::~AiState() { shutdown(); }

void AiState::cancel_all() {
  std::vector<std::shared_ptr<CancelSignal>> signals;
  for (Shard& shard : shards_) {
    std::lock_guard lock(shard.mutex);
    for (const auto& [id, signal] : shard.cancels) signals.push_back(signal);
  }
  // Fired outside the shards' locks, as cancel_ai_request does.
  for (const auto& signal : signals) signal->fire();
}

std::string AiState::internal_cancel_id() {
  // A character no page sends in a header, so it never meets an id of the interface's.
  return "\x01internal-" + std::to_string(next_internal_id_.fetch_add(1));
}

void AiState::shutdown() {
  exchanges_.refuse_new();
  cancel_all();
  exchanges_.join_all();
}

bool AiState::submit_exchange(ExchangeThreads::Job job, const std::shared_ptr<CancelSignal>& cancel) {
  // The job leaves its waker behind once it runs: a later cancel is the exchange's own.
  struct Watch {
    std::mutex mutex;
    std::optional<std::size_t> waker;
  };
  auto watch = std::make_shared<Watch>();
  auto run = std::move(job.run);
  job.run = [run = std::move(run), cancel, watch] {
    std::optional<std::size_t> waker;
    {
      std::lock_guard lock(watch->mutex);
      waker = std::exchange(watch->waker, std::nullopt);
    }
    if (waker) cancel->remove_waker(*waker);
    run();
  };
  auto ticket = exchanges_.submit(std::move(job));
  if (!ticket) return false;
  ExchangeThreads* threads = &exchanges_;
  const std::size_t waker = cancel->add_waker([threads, id = *ticket] { (void)threads->withdraw(id); });
  {
    std::lock_guard lock(watch->mutex);
    watch->waker = waker;
  }
  // A cancel that came before the waker was in place finds the job still queued here.
  if (cancel->fired()) (void)exchanges_.withdraw(*ticket);
  return true;
}

ProxyTimeouts AiState::timeouts() const {
  std::lock_guard lock(timeouts_mutex_);
  return timeouts_;
}

void AiState::set_timeouts(ProxyTimeouts timeouts) {
  std::lock_guard lock(timeouts_mutex_);
  timeouts_ = timeouts;
}

AiState::Shard& AiState::shard_of(std::string_view id) {
  return shards_[std::hash<std::string_view>{}(id) % kShards];
}

std::shared_ptr<CancelSignal> AiState::signal(std::string_view id) {
  Shard& shard = shard_of(id);
  std::lock_guard lock(shard.mutex);
  auto& entry = shard.cancels[std::string(id)];
  if (!entry) entry = std::make_shared<CancelSignal>();
  return entry;
}

void AiState::remove(std::string_view id) {
  Shard& shard = shard_of(id);
  std::lock_guard lock(shard.mutex);
  shard.cancels.erase(std::string(id));
}

std::shared_ptr<CancelSignal> register_cancel(AiState& state, std::string_view id) { return state.signal(id); }

void unregister_cancel(AiState& state, std::string_view id) { state.remove(id); }

void cancel_ai_request(AiState& state, std::string_view id) {
  // Fired outside the shard's lock: the signal has a lock of its own.
  state.signal(id)->fire();
}

}  // namespace commands::ai
