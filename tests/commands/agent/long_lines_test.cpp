// Long output lines of a session: delivered whole as one event up to the reader's
// bound, so that a stream-JSON message of several MiB still parses.
#include "session_fixture.h"

namespace commands::agent {
namespace {

using namespace testing_sessions;
using LongLines = SessionFixture;

TEST_F(LongLines, ATwoMebibyteLineOfAnAgentArrivesAsOneEvent) {
  constexpr std::size_t kLineBytes = 2u << 20;
  Events events;
  ASSERT_TRUE(start(spawn("long"), events).ok());
  sessions_->find("long")->input.push("long " + std::to_string(kLineBytes));
  ASSERT_TRUE(events.wait_for(line("after"), 30s));
  std::vector<ordered_json> lines;
  for (const auto& e : events.all()) {
    if (e["type"] == "line") lines.push_back(e);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0] == line(std::string(kLineBytes, 'x')));
  // A stream-JSON message of that size survives the trip: the event's text parses.
  auto message = "{\"type\":\"assistant\",\"text\":\"" + std::string(kLineBytes, 'y') + "\"}";
  EXPECT_TRUE(nlohmann::json::accept(agent_runs::CliEvent::line(message)["line"].get<std::string>()));
  stop_agent(*sessions_, "long");
  EXPECT_TRUE(events.wait_for(exit_with(std::nullopt)));
}

}  // namespace
}  // namespace commands::agent
