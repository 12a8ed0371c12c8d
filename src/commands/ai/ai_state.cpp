// The cancel map of the AI commands.
#include "commands/ai/ai_state.h"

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

void AiState::shutdown() {
  exchanges_.refuse_new();
  cancel_all();
  exchanges_.join_all();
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
