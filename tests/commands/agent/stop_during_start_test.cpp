// A stop that arrives while start_agent runs: the start answers that it was stopped and
// no child runs on.
#include "session_fixture.h"
#include "support/eventually.h"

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
  ASSERT_TRUE(test_support::eventually([&] { return sessions_->holds("early"); }));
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

// The order the command sees when the interface sends a stop right after a start: the
// id is reserved as the start is dispatched, the stop comes before any of the start's
// work has run, and only then does the launch begin.
TEST_F(StopDuringStart, AStopBeforeTheLaunchRunsStillEndsTheStart) {
  auto reservation = reserve_session(sessions_, "quick");
  ASSERT_TRUE(reservation.ok());
  EXPECT_FALSE(reserve_session(sessions_, "quick").ok()) << "a second start must find the id taken";
  stop_agent(*sessions_, "quick");
  Events events;
  auto result = run(runtime_, launch_reserved_session(context(), std::move(*reservation), spawn("quick"), events.sink()));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "session quick was stopped during its start");
  EXPECT_FALSE(sessions_->holds("quick"));
  EXPECT_EQ(groups_->size(), 0u) << "a child was started";
  EXPECT_TRUE(events.all().empty());
  // A reservation given up unused lets the id go.
  { auto unused = reserve_session(sessions_, "quick"); }
  EXPECT_FALSE(sessions_->holds("quick"));
}

}  // namespace
}  // namespace commands::agent
