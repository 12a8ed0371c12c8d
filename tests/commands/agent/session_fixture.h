// What the session tests share: running a coroutine on the runtime from a test thread,
// a sink that records events and waits for them, and a fixture with the fake agent
// program installed as the claude harness.
#pragma once

#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <gtest/gtest.h>

#include "commands/harness/harness_test_dir.h"
#include "commands/agent/launch_session.h"
#include "commands/ai/cli_run.h"
#include "commands/harness/install_layout.h"
#include "commands/harness/startup.h"

namespace commands::agent::testing_sessions {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using harness::testing::read_file;
using harness::testing::TestDir;
using nlohmann::ordered_json;
using namespace std::chrono_literals;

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

template <typename T>
T run(framework::Runtime& runtime, asio::awaitable<T> work) {
  return begin(runtime, std::move(work)).get();
}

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
  std::size_t count_locked(const std::string& type) const {
    return std::count_if(events_.begin(), events_.end(), [&](const auto& e) { return e["type"] == type; });
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ordered_json> events_;
};

inline ordered_json line(const std::string& text) { return ai::CliEvent::line(text); }
inline ordered_json exit_with(std::optional<int> code) { return ai::CliEvent::exit(code); }

inline bool group_gone(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    if (::killpg(pid, 0) != 0) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // As in both programs: a write to a child that is gone fails instead of ending us.
    ::signal(SIGPIPE, SIG_IGN);
    root_ = dir_.path() / "harness";
    binary_ = harness::kind_folder(root_, harness::HarnessKind::Claude) / "claude";
    fs::create_directories(binary_.parent_path());
    fs::copy_file(fs::path(FIXTURES_DIR) / "fake_agent.sh", binary_);
    state_ = harness::load_accounts(root_, runtime_.io(), groups_);
    sessions_ = new_session_table(root_ / "sessions");
  }

  LaunchContext context() { return {sessions_, state_, dir_.path() / "media", &runtime_, {}}; }

  AgentSpawn spawn(const std::string& id) {
    AgentSpawn s;
    s.binary = binary_.string();
    s.session_id = id;
    s.args = std::vector<std::string>{"", "two words"};
    return s;
  }

  base::Result<SpawnResult, std::string> start(AgentSpawn s, Events& events) {
    return run(runtime_, launch_session(context(), std::move(s), events.sink()));
  }

  TestDir dir_;
  std::shared_ptr<platform::ProcessGroups> groups_ = std::make_shared<platform::ProcessGroups>();
  framework::Runtime runtime_;
  fs::path root_;
  fs::path binary_;
  std::shared_ptr<harness::HarnessState> state_;
  std::shared_ptr<AgentSessions> sessions_;
};

}  // namespace commands::agent::testing_sessions
