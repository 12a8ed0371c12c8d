// AiState: the cancel signals of the running proxied requests and command-line runs, by
// request id, and the one-shot signal itself.
//
// A signal remembers one firing when nobody watches it yet, so a cancel that arrives before
// its request starts ends the request as soon as it starts waiting. An entry made by a
// cancel for an id that never runs stays with its stored permit, so callers give every
// request a fresh id.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "commands/ai/exchange_threads.h"
#include "commands/ai/proxy_timeouts.h"

namespace commands::ai {

class CancelSignal {
 public:
  // Stores a permit and wakes every watcher; the first to take the permit is cancelled.
  void fire();
  // Takes the stored permit, if any.
  bool try_take();
  // Whether a permit is stored, leaving it in place.
  bool fired();

  // A watcher's wake-up, called by fire() under the signal's lock, so it must be quick and
  // must not touch the signal. Once remove_waker returns it is never called again.
  using Waker = std::function<void()>;
  std::size_t add_waker(Waker waker);
  void remove_waker(std::size_t id);

 private:
  std::mutex mutex_;
  bool permit_ = false;
  std::size_t next_waker_ = 0;
  std::unordered_map<std::size_t, Waker> wakers_;
};

class AiState {
 public:
  AiState() = default;
  AiState(const AiState&) = delete;
  AiState& operator=(const AiState&) = delete;
  // Cancels the running exchanges, then waits for them.
  ~AiState();

  // The signal of `id`, created when absent; registrations under one id share it.
  std::shared_ptr<CancelSignal> signal(std::string_view id);
  // Removes the entry of `id`, whoever registered it.
  void remove(std::string_view id);
  // Fires every registered signal.
  void cancel_all();
  // A cancel id for work the interface gave none, so that shutdown can end it too.
  std::string internal_cancel_id();

  // The threads of the proxied exchanges. An exchange registers its signal before it
  // is submitted, so that a cancel reaches it in the queue too and shutdown's
  // cancel_all reaches it anywhere.
  ExchangeThreads& exchanges() { return exchanges_; }
  // Submits the exchange under its provider's slots; while it waits in the queue, a
  // cancel of `cancel` takes it out at once and runs its abandon. False once shutdown
  // has begun (nothing runs).
  bool submit_exchange(ExchangeThreads::Job job, const std::shared_ptr<CancelSignal>& cancel);
  // Refuses new exchanges, cancels the running ones and joins them. Idempotent.
  void shutdown();

  // The time limits every new exchange gets; tests shorten them.
  ProxyTimeouts timeouts() const;
  void set_timeouts(ProxyTimeouts timeouts);

 private:
  // Registration, removal and cancellation each lock one shard briefly.
  static constexpr std::size_t kShards = 16;
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<CancelSignal>> cancels;
  };
  Shard& shard_of(std::string_view id);
  std::array<Shard, kShards> shards_;
  std::atomic<std::uint64_t> next_internal_id_{0};
  mutable std::mutex timeouts_mutex_;
  ProxyTimeouts timeouts_;
  // Last, so it goes first: its threads use the shards until they end.
  ExchangeThreads exchanges_;
};

std::shared_ptr<CancelSignal> register_cancel(AiState& state, std::string_view id);
void unregister_cancel(AiState& state, std::string_view id);
// The body of cancel_ai_request: fires the signal of `id` (creating it when absent).
void cancel_ai_request(AiState& state, std::string_view id);

}  // namespace commands::ai
