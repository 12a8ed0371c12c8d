// Sessions with a real child: the fake program in fixtures/.
#include <fstream>
#include <iterator>

#include "session_fixture.h"

namespace commands::agent {
namespace {

using namespace testing_sessions;
using SessionRun = SessionFixture;

TEST_F(SessionRun, LinesFlowBothWaysAndAStopEndsTheGroup) {
  Events events;
  auto started = start(spawn("s1"), events);
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_EQ(started->workdir, (root_ / "sessions" / "s1").string());
  auto session = sessions_->find("s1");
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->input.push("hello"));
  ASSERT_TRUE(session->input.push("err oops"));
  EXPECT_TRUE(events.wait_for(line("hello")));
  EXPECT_TRUE(events.wait_for(agent_runs::CliEvent::stderr_line("oops")));
  EXPECT_EQ(read_file(root_ / "sessions" / "s1" / "argv"), std::string("\0two words\0", 11));

  auto taken = sessions_->remove("s1");
  stop_session(taken);
  EXPECT_TRUE(events.wait_for(exit_with(std::nullopt)));
  EXPECT_TRUE(group_gone(static_cast<pid_t>(started->pid)));
  EXPECT_TRUE(test_support::eventually([&] { return !fs::exists(root_ / "sessions" / "s1"); }));
  EXPECT_EQ(events.count("exit"), 1u);
}

// The tool server's token that the interface puts in a codex session's overrides never
// shows in the child's command line, which every local user can read: the child finds
// it in its environment, through the variable the override now names.
TEST_F(SessionRun, ACodexTokenReachesTheChildOutsideItsCommandLine) {
  const auto codex = harness::kind_folder(root_, harness::HarnessKind::Codex) /
                     harness::harness_package(harness::HarnessKind::Codex).binary;
  fs::create_directories(codex.parent_path());
  fs::copy_file(fs::path(FIXTURES_DIR) / "fake_agent.sh", codex);
  ASSERT_EQ(harness::managed_binary(root_, harness::HarnessKind::Codex), codex);
  Events events;
  auto s = spawn("c1");
  s.kind = harness::HarnessKind::Codex;
  s.binary = codex.string();
  s.args = std::vector<std::string>{"-c", R"(mcp_servers.vantrelo.bearer_token="s3cret-t0ken")"};
  auto started = start(s, events);
  ASSERT_TRUE(started.ok()) << started.error();
  sessions_->find("c1")->input.push("hello");
  ASSERT_TRUE(events.wait_for(line("hello")));  // argv and env are written by now
  const auto argv = read_file(root_ / "sessions" / "c1" / "argv");
  std::string cmdline;
  {
    std::ifstream in("/proc/" + std::to_string(started->pid) + "/cmdline", std::ios::binary);
    cmdline.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (const auto& seen : {argv, cmdline}) {
    EXPECT_EQ(seen.find("s3cret-t0ken"), std::string::npos) << seen;
    EXPECT_NE(seen.find(R"(mcp_servers.vantrelo.bearer_token_env_var="VANTRELO_MCP_VANTRELO_BEARER_TOKEN")"),
              std::string::npos)
        << seen;
  }
  EXPECT_NE(read_file(root_ / "sessions" / "c1" / "env").find("VANTRELO_MCP_VANTRELO_BEARER_TOKEN=s3cret-t0ken\n"),
            std::string::npos);
  stop_agent(*sessions_, "c1");
  EXPECT_TRUE(events.wait_for(exit_with(std::nullopt)));
}

TEST_F(SessionRun, OutputLinesLoseTheirLineEnds) {
  Events events;
  auto s = spawn("s2");
  s.workspace = "w1";
  ASSERT_TRUE(start(s, events).ok());
  sessions_->find("s2")->input.push("crlf");
  ASSERT_TRUE(events.wait_for(exit_with(0)));
  std::vector<ordered_json> lines;
  for (const auto& e : events.all()) {
    if (e["type"] == "line") lines.push_back(e);
  }
  EXPECT_EQ(lines, (std::vector<ordered_json>{line("one"), line(""), line("last")}));
  // A workspace folder outlives its session.
  EXPECT_TRUE(fs::exists(root_ / "sessions" / "w1" / "last-used"));
  EXPECT_FALSE(sessions_->holds("s2"));
}

TEST_F(SessionRun, ExitCodeAndBadStderrAndClosedInput) {
  Events exits;
  ASSERT_TRUE(start(spawn("s3"), exits).ok());
  sessions_->find("s3")->input.push("exit 3");
  EXPECT_TRUE(exits.wait_for(exit_with(3)));

  // A byte that is not UTF-8 becomes U+FFFD and both streams go on: the child is not
  // cut off (its next write would fail on a closed pipe).
  Events bad;
  ASSERT_TRUE(start(spawn("s4"), bad).ok());
  auto s4 = sessions_->find("s4");
  s4->input.push("bad-stderr");
  s4->input.push("bad-stdout");
  s4->input.push("still");
  s4->input.push("err late");
  EXPECT_TRUE(bad.wait_for(agent_runs::CliEvent::stderr_line("bad \xEF\xBF\xBD")));
  EXPECT_TRUE(bad.wait_for(line("bad \xEF\xBF\xBD out")));
  EXPECT_TRUE(bad.wait_for(line("still")));
  EXPECT_TRUE(bad.wait_for(agent_runs::CliEvent::stderr_line("late")));
  EXPECT_EQ(bad.count("exit"), 0u);
  stop_session(sessions_->remove("s4"));
  EXPECT_TRUE(bad.wait_for(exit_with(std::nullopt)));

  Events closed;
  ASSERT_TRUE(start(spawn("s5"), closed).ok());
  auto s5 = sessions_->find("s5");
  s5->input.push("close-stdin");
  ASSERT_TRUE(closed.wait_for(line("closed")));
  EXPECT_TRUE(test_support::eventually([&] { return !s5->input.push("more"); }));
  EXPECT_EQ(closed.count("error"), 1u);
  EXPECT_TRUE(closed.wait_for(agent_runs::CliEvent::error(kDeliveryFailure)));
  EXPECT_EQ(closed.count("exit"), 0u);  // it runs on until stopped
  stop_session(sessions_->remove("s5"));
  EXPECT_TRUE(closed.wait_for(exit_with(std::nullopt)));
}

TEST_F(SessionRun, ADescendantHoldingThePipesDoesNotHoldTheExit) {
  Events events;
  auto started = start(spawn("s6"), events);
  ASSERT_TRUE(started.ok());
  auto pid = started->pid;
  sessions_->find("s6")->input.push("hold-pipes");
  EXPECT_TRUE(events.wait_for(exit_with(4), test_support::kLongWait));
  EXPECT_TRUE(group_gone(static_cast<pid_t>(pid)));
  EXPECT_FALSE(sessions_->holds("s6"));
}

TEST_F(SessionRun, OneIdOneChild) {
  Events first;
  Events second;
  auto a = begin(runtime_, launch_session(context(), spawn("same"), first.sink()));
  auto b = begin(runtime_, launch_session(context(), spawn("same"), second.sink()));
  auto ra = a.get();
  auto rb = b.get();
  ASSERT_NE(ra.ok(), rb.ok()) << (ra.ok() ? "" : ra.error()) << " / " << (rb.ok() ? "" : rb.error());
  EXPECT_EQ(ra.ok() ? rb.error() : ra.error(), "session same is already running");
  EXPECT_EQ(sessions_->count(), 1u);
  kill_all_sessions(*sessions_);
  EXPECT_FALSE(sessions_->find("same"));
  EXPECT_TRUE((ra.ok() ? first : second).wait_for(exit_with(std::nullopt)));
  // Not sooner: the ended session's watcher holds the id for a moment while it removes
  // the folder, before its exit event.
  EXPECT_EQ(sessions_->count(), 0u);
}

TEST_F(SessionRun, AStoppedIdStartedAgainKeepsTheNewSession) {
  Events old_events;
  ASSERT_TRUE(start(spawn("again"), old_events).ok());
  auto old_session = sessions_->remove("again");
  Events new_events;
  ASSERT_TRUE(start(spawn("again"), new_events).ok());
  stop_session(old_session);
  // The old session's entry and folder are dealt with before its exit event: by then
  // anything it could wrongly take from the new session is gone.
  ASSERT_TRUE(old_events.wait_for(exit_with(std::nullopt)));
  EXPECT_TRUE(sessions_->holds("again"));
  EXPECT_TRUE(fs::exists(root_ / "sessions" / "again"));
  sessions_->find("again")->input.push("ping");
  EXPECT_TRUE(new_events.wait_for(line("ping")));
  kill_all_sessions(*sessions_);
  EXPECT_TRUE(new_events.wait_for(exit_with(std::nullopt)));
}

TEST_F(SessionRun, RefusesAnythingButTheInstalledProgram) {
  Events events;
  auto s = spawn("s7");
  s.binary = "/bin/sh";
  auto refused = start(s, events);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "could not start harness: not the installed claude");
  EXPECT_FALSE(sessions_->holds("s7"));
  auto bad_key = spawn("s8");
  bad_key.workspace = "a_b";
  auto invalid = start(bad_key, events);
  ASSERT_FALSE(invalid.ok());
  EXPECT_EQ(invalid.error(), "invalid workspace key: a_b");
  EXPECT_FALSE(sessions_->holds("s8"));
}

}  // namespace
}  // namespace commands::agent
