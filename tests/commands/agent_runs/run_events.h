// What tests of agent program runs share: running a coroutine on the runtime from a test
// thread, and a sink that records the events of a run and waits for them.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "commands/agent_runs/line_events.h"
#include "framework/core/runtime.h"

namespace commands::agent_runs::testing {

namespace asio = boost::asio;
using nlohmann::ordered_json;
using namespace std::chrono_literals;

// Starts the work on the runtime and returns at once; the future gets the result. If the work
// throws, no value is set and the detached spawn drops the exception, so the future reports a
// broken promise instead of the original error.
template <typename T>
std::future<T> begin(framework::Runtime& runtime, asio::awaitable<T> work) {
  auto done = std::make_shared<std::promise<T>>();
  auto future = done->get_future();
  asio::co_spawn(
      runtime.io(),
      [done, work = std::move(work)]() mutable -> asio::awaitable<void> {
        if constexpr (std::is_void_v<T>) {
          co_await std::move(work);
          done->set_value();
        } else {
          done->set_value(co_await std::move(work));
        }
      },
      asio::detached);
  return future;
}

// Blocks the calling thread until the work is done, so call it from a test thread, not from one
// the runtime needs to make progress.
template <typename T>
T run(framework::Runtime& runtime, asio::awaitable<T> work) {
  return begin(runtime, std::move(work)).get();
}

// The mutex guards the list, since events may arrive on a runtime thread while the test reads. A
// sink points back to this object, which must outlive it.
class Events {
 public:
  EventSink sink() {
    return [this](const ordered_json& e) {
      std::lock_guard lock(mutex_);
      events_.push_back(e);
      changed_.notify_all();
      return true;
    };
  }
  // Waits until an event equal to `e` arrived.
  bool wait_for(const ordered_json& e, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    // Events are kept after a match, so one that came before the call counts, and a second wait
    // for an equal event succeeds at once.
    return changed_.wait_for(lock, limit, [&] { return std::find(events_.begin(), events_.end(), e) != events_.end(); });
  }
  std::size_t count(const std::string& type) {
    std::lock_guard lock(mutex_);
    return count_locked(type);
  }
  std::vector<ordered_json> all() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  // The caller must hold the mutex, and each event must have a "type" field.
  std::size_t count_locked(const std::string& type) const {
    return std::count_if(events_.begin(), events_.end(), [&](const auto& e) { return e["type"] == type; });
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ordered_json> events_;
};

inline ordered_json line(const std::string& text) { return CliEvent::line(text); }
inline ordered_json exit_with(std::optional<int> code) { return CliEvent::exit(code); }

}  // namespace commands::agent_runs::testing
