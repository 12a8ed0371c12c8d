// What the session tests share: a fixture with the fake agent program installed as the
// claude harness.
#pragma once

#include <signal.h>

#include <thread>

#include <gtest/gtest.h>

#include "commands/harness/harness_test_dir.h"
#include "commands/agent/launch_session.h"
#include "commands/agent/stop_sessions.h"
#include "commands/agent_runs/run_events.h"
#include "commands/harness/install_layout.h"
#include "commands/harness/startup.h"
#include "support/eventually.h"

namespace commands::agent::testing_sessions {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using harness::testing::read_file;
using harness::testing::TestDir;
using nlohmann::ordered_json;
using namespace agent_runs::testing;
using namespace std::chrono_literals;

// Signal 0 delivers nothing and only asks whether the group can be signalled. The pid serves as
// group id, so the child must lead its own group. Polling allows for members that take a moment to
// disappear.
inline bool group_gone(pid_t pid) {
  return test_support::eventually([pid] { return ::killpg(pid, 0) != 0; });
}

class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // As in both programs: a write to a child that is gone fails instead of ending us.
    ::signal(SIGPIPE, SIG_IGN);
    root_ = dir_.path() / "harness";
    binary_ = harness::kind_folder(root_, harness::HarnessKind::Claude) / "claude";
    fs::create_directories(binary_.parent_path());
    // The copy keeps the script's permission bits, so it stays executable. It has to sit at this
    // path because a launch refuses a binary other than the installed one.
    fs::copy_file(fs::path(FIXTURES_DIR) / "fake_agent.sh", binary_);
    state_ = harness::load_accounts(root_, runtime_.io(), groups_);
    sessions_ = agent_runs::new_session_table(root_ / "sessions");
  }

  // Each launch shares the fixture's session table, which is how a second launch with the same id
  // is noticed.
  LaunchContext context() { return {sessions_, state_, dir_.path() / "media", &runtime_, {}}; }

  AgentSpawn spawn(const std::string& id) {
    AgentSpawn s;
    s.binary = binary_.string();
    s.session_id = id;
    // An empty argument and one with a space show that arguments reach the child unsplit and
    // undropped.
    s.args = std::vector<std::string>{"", "two words"};
    return s;
  }

  base::Result<SpawnResult, std::string> start(AgentSpawn s, Events& events) {
    return run(runtime_, launch_session(context(), std::move(s), events.sink()));
  }

  // Members are destroyed in reverse order: the sessions and harness state are released before the
  // runtime whose io they were given, and the directory goes last.
  TestDir dir_;
  std::shared_ptr<platform::ProcessGroups> groups_ = std::make_shared<platform::ProcessGroups>();
  framework::Runtime runtime_;
  fs::path root_;
  fs::path binary_;
  std::shared_ptr<harness::HarnessState> state_;
  std::shared_ptr<agent_runs::AgentSessions> sessions_;
};

}  // namespace commands::agent::testing_sessions
