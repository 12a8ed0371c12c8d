// The session table on its own: a stop that comes between a start's child and its entry.
#include <gtest/gtest.h>

#include "commands/agent_runs/agent_sessions.h"

namespace commands::agent_runs {
namespace {

TEST(SessionTable, AStopBetweenTheChildAndItsEntryRefusesTheEntry) {
  AgentSessions table("/nonexistent");
  ASSERT_TRUE(table.reserve("a"));
  EXPECT_FALSE(table.start_stopped("a"));
  EXPECT_TRUE(table.stop_start("a"));
  EXPECT_TRUE(table.start_stopped("a"));
  EXPECT_FALSE(table.activate("a", nullptr)) << "the stopped start became a session";
  EXPECT_FALSE(table.holds("a"));
  // Without a stop the reservation becomes the session; a stop for an unknown id or a
  // running one marks nothing.
  ASSERT_TRUE(table.reserve("b"));
  EXPECT_FALSE(table.stop_start("c"));
  // Exit takes the running sessions and marks the starts under way.
  ASSERT_TRUE(table.reserve("d"));
  EXPECT_TRUE(table.take_all().empty());
  EXPECT_TRUE(table.start_stopped("b"));
  EXPECT_TRUE(table.start_stopped("d"));
}

}  // namespace
}  // namespace commands::agent_runs
