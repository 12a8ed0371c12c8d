// RecordingSink: an event sink that keeps every event a proxied request sends, for tests
// and the benchmark, and can play a channel that the interface has closed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "commands/ai/ai_stream_event.h"

namespace testing_ai {

class RecordingSink final : public commands::ai::EventSink {
 public:
  // Refuses every event after the first `accept` ones.
  explicit RecordingSink(std::size_t accept = static_cast<std::size_t>(-1)) : accept_(accept) {}

  bool send(const nlohmann::ordered_json& event) override {
    std::lock_guard lock(mutex_);
    if (events_.size() >= accept_) {
      ++refused_;
      return false;
    }
    events_.push_back(event);
    times_.push_back(std::chrono::steady_clock::now());
    changed_.notify_all();
    return true;
  }

  // Waits until some event satisfies `match`.
  bool wait_for(const std::function<bool(const nlohmann::ordered_json&)>& match, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      for (const auto& event : events_) {
        if (match(event)) return true;
      }
      return false;
    });
  }

  std::vector<nlohmann::ordered_json> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::chrono::steady_clock::time_point> times() {
    std::lock_guard lock(mutex_);
    return times_;
  }
  std::size_t refused() {
    std::lock_guard lock(mutex_);
    return refused_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    times_.clear();
  }

 private:
  std::size_t accept_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<nlohmann::ordered_json> events_;
  std::vector<std::chrono::steady_clock::time_point> times_;
  std::size_t refused_ = 0;
};

}  // namespace testing_ai
