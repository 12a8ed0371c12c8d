// A stop that arrives while start_agent runs: the start answers that it was stopped and
// no child runs on.
#include "session_fixture.h"

namespace commands::agent {
namespace {

using namespace testing_sessions;
using StopDuringStart = SessionFixture;

TEST_F(StopDuringStart, TheStartAnswersStoppedAndNothingRuns) {
  // The start waits in its preparation while the start-up clean-up runs: the stop lands
  // there, after the id was reserved.
  sessions_->begin_cleanup();
  Events events;
  auto started = begin(runtime_, launch_session(context(), spawn("early"), events.sink()));
  for (int i = 0; i < 500 && !sessions_->holds("early"); ++i) std::this_thread::sleep_for(2ms);
  ASSERT_TRUE(sessions_->holds("early"));
  stop_agent(*sessions_, "early");
  sessions_->end_cleanup();
  auto result = started.get();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "session early was stopped during its start");
  EXPECT_FALSE(sessions_->holds("early"));
  EXPECT_EQ(groups_->size(), 0u) << "a child was started";
  EXPECT_FALSE(fs::exists(root_ / "sessions" / "early"));
  EXPECT_TRUE(events.all().empty());
  // The id is free again, and a later stop does not reach a later start.
  ASSERT_TRUE(start(spawn("early"), events).ok());
  sessions_->find("early")->input.push("ping");
  EXPECT_TRUE(events.wait_for(line("ping")));
  stop_agent(*sessions_, "early");
  EXPECT_TRUE(events.wait_for(exit_with(std::nullopt)));
}

}  // namespace
}  // namespace commands::agent
