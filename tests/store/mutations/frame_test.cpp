// The mutation frame: unknown names, journaling and step forking, the time floor,
// events and silence, rollback, and the registry upkeep after the commit.
#include <gtest/gtest.h>

#include "store/common/clock.h"
#include "store/mutations/mutation_fixture.h"

namespace store::localdb::testing {
namespace {

// Runs mutations against a fresh pair of databases and reads the events, operations, journal,
// tracking and databases tables afterwards, to see what the frame around a mutation body leaves
// behind. Where a test needs a certain history, such as undone steps or a time in the future, it
// stores operation documents first and then runs an ordinary insert on top. Event counts are
// compared with one taken just before the call, so events from earlier steps of the test do not
// matter. Some tests also read the registry connection, to show that the listing follows commits
// and not attempts.
class FrameTest : public MutationTest {
 protected:
  // Stores the document directly, past the journal, so that step, state and times are exactly the
  // ones the test gives.
  void add_operation(const std::string& id, const Json& doc) {
    ASSERT_TRUE(db().execute("INSERT INTO operations (id, doc) VALUES (?1, ?2)", {id, doc.dump()}).ok());
  }
};

TEST_F(FrameTest, UnknownNameFailsAndChangesNothing) {
  int64_t events = count("SELECT COUNT(*) FROM events");
  // The step is passed on purpose: without one, an empty operations table would prove nothing
  // about the unknown name.
  EXPECT_EQ(fails("pages:delete", {{"page", "p"}}, in_step("s1")), "unsupported local mutation: pages:delete");
  EXPECT_EQ(count("SELECT COUNT(*) FROM events"), events);
  EXPECT_TRUE(operations().empty());
}

TEST_F(FrameTest, StepDecidesWhetherAnOperationIsWritten) {
  ok("products:insert", {{"name", "A"}});
  EXPECT_TRUE(operations().empty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM journal"), 0);

  // Taken before the call as a lower bound for the operation's time, since the exact millisecond
  // cannot be known.
  int64_t before = now_unix_ms();
  ok("products:insert", {{"name", "B"}}, in_step("s1", "agent7"));
  auto ops = operations();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0]["step"], "s1");
  EXPECT_EQ(ops[0]["state"], "done");
  EXPECT_EQ(ops[0]["agent"], "agent7");
  EXPECT_EQ(ops[0]["stackedAt"], ops[0]["changedAt"]);
  EXPECT_GE(ops[0]["stackedAt"].get<int64_t>(), before);
  // The operation has been written, yet the journal is empty again and tracking is off, so a later
  // mutation without a step inherits neither.
  EXPECT_EQ(count("SELECT COUNT(*) FROM journal"), 0);
  EXPECT_EQ(count("SELECT enabled FROM tracking"), 0);
}

TEST_F(FrameTest, StepWithUndoneOperationsForks) {
  // The new step's name is worked out in two hops: s1 has an operation undone at 5000, which leads
  // to s1~5000; that step has one undone at 7000, which leads to s1~5000~7000. Stopping after one
  // hop would add the insert to a step that is itself undone.
  add_operation("o1", {{"_id", "o1"}, {"step", "s1"}, {"state", "undone"}, {"changedAt", 5000}, {"stackedAt", 10}});
  add_operation("o2", {{"_id", "o2"}, {"step", "s1~5000"}, {"state", "undone"}, {"changedAt", 7000}, {"stackedAt", 11}});
  ok("products:insert", {{"name", "A"}}, in_step("s1"));
  auto ops = operations();
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[2]["step"], "s1~5000~7000");
}

TEST_F(FrameTest, NewOperationStacksAfterAFutureOne) {
  // One day ahead in milliseconds, so the plain clock would place the new operation below the
  // stored one.
  int64_t future = now_unix_ms() + 86'400'000;
  add_operation("o1", {{"_id", "o1"}, {"step", "s0"}, {"state", "done"}, {"changedAt", future}, {"stackedAt", future}});
  ok("products:insert", {{"name", "A"}}, in_step("s1"));
  auto ops = operations();
  ASSERT_EQ(ops.size(), 2u);
  // Both times are lifted to one above the stored time instead of using the clock, which keeps the
  // newest operation on top of the stack.
  EXPECT_EQ(ops[1]["stackedAt"], future + 1);
  EXPECT_EQ(ops[1]["changedAt"], future + 1);
}

TEST_F(FrameTest, OperationsNamesNeverJournal) {
  ok("operations:apply", {{"writes", Json::array()}}, in_step("s1"));
  ok("operations:retire", {{"operations", Json::array()}}, in_step("s1"));
  EXPECT_TRUE(operations().empty());
}

TEST_F(FrameTest, SilentWritesTheSameChangesWithoutEvents) {
  int64_t events = count("SELECT COUNT(*) FROM events");
  // The third argument makes the call silent. Only the event is dropped; the operation for s1 is
  // still written.
  ok("pages:insert", {{"type", "table"}, {"name", "Quiet"}}, in_step("s1", std::nullopt, true));
  EXPECT_EQ(count("SELECT COUNT(*) FROM events"), events);
  EXPECT_EQ(operations().size(), 1u);
  ok("pages:insert", {{"type", "table"}, {"name", "Loud"}}, in_step("s2"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM events"), events + 1);
  EXPECT_EQ(one("SELECT doc ->> '$.description' FROM events ORDER BY created_at DESC LIMIT 1"), "Page Loud created");
}

TEST_F(FrameTest, FailingBodyLeavesTheDatabaseAsBefore) {
  // Inserting and then removing the attribute gives a genuine id that the update below can no
  // longer find.
  ok("attributes:insert", {{"name", "Gone"}, {"type", "text"}});
  std::string gone = one("SELECT id FROM attributes");
  ok("attributes:remove", {{"attribute", gone}});
  std::string product = ok("products:insert", {{"name", "P"}}).get<std::string>();
  ok("attributes:insert", {{"name", "Kept"}, {"type", "text"}});
  std::string kept = one("SELECT id FROM attributes WHERE doc ->> '$.name' = 'Kept'");
  int64_t events = count("SELECT COUNT(*) FROM events");

  // The valid cell is listed before the failing one, so a value may already be written when the
  // error comes; the zero counts below cover that case too.
  std::string message = fails("products:update",
                              {{"product", product},
                               {"values", {{{"attribute", kept}, {"value", "x"}}, {{"attribute", gone}, {"value", "y"}}}}},
                              in_step("s9"));
  EXPECT_EQ(message, "Attribute " + gone + " not found.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM \"values\""), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM operations WHERE doc ->> '$.step' = 's9'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM events"), events);
}

TEST_F(FrameTest, CountingMutationsRefreshTheRegistry) {
  ok("pages:insert", {{"type", "table"}, {"name", "T"}});
  // The fixture starts updated_at at 1, so an unchanged 1 means that the page insert left the
  // registry row alone.
  EXPECT_EQ(rows(registry(), "SELECT updated_at FROM databases")[0], "1");
  ok("products:insert", {{"name", "A"}});
  EXPECT_EQ(rows(registry(), "SELECT numProducts FROM databases")[0], "1");
  EXPECT_NE(rows(registry(), "SELECT updated_at FROM databases")[0], "1");
  // The count is kept twice, in the registry row and in the research database's own document, and
  // both must agree.
  EXPECT_EQ(one("SELECT doc ->> '$.metadata.counts.product' FROM databases"), "1");
}

// The change is committed; failing to refresh the counts afterwards must not make
// the caller believe it failed (a retry would insert a second product).
TEST_F(FrameTest, CountRefreshFailureAfterCommitStillSucceeds) {
  // The registry is a separate connection to a separate file, so this breaks the count refresh but
  // not the insert.
  ASSERT_TRUE(registry().execute_batch("DROP TABLE databases;").ok());
  auto result = mutate("products:insert", {{"name", "A"}});
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 1);
}

// The registry row follows only committed changes: a rename rolled back by a later
// failure in the same mutation leaves the listing's name alone.
TEST_F(FrameTest, RolledBackRenameLeavesTheRegistryRow) {
  // The trigger makes the event insert abort, which fails the mutation and undoes its rename.
  // Being TEMP, it exists on this connection only.
  ASSERT_TRUE(db().execute_batch("CREATE TEMP TRIGGER no_events BEFORE INSERT ON events "
                                 "BEGIN SELECT RAISE(ABORT, 'events are full'); END;")
                  .ok());
  EXPECT_EQ(fails("databases:rename", {{"name", "Renamed"}}), "events are full");
  EXPECT_EQ(rows(registry(), "SELECT name FROM databases")[0], "Research");
  EXPECT_EQ(one("SELECT doc ->> '$.name' FROM databases"), "Research");

  // The trigger is still in place, but a silent call inserts no event, so the same rename now
  // commits and reaches the registry.
  ok("databases:rename", {{"name", "Renamed"}}, silently());
  EXPECT_EQ(rows(registry(), "SELECT name FROM databases")[0], "Renamed");
  EXPECT_EQ(one("SELECT doc ->> '$.name' FROM databases"), "Renamed");
}

TEST_F(FrameTest, RebaseAnswerWritesNothing) {
  std::string page = ok("pages:insert", {{"type", "note"}, {"name", "N"}}).get<std::string>();
  int64_t events = count("SELECT COUNT(*) FROM events");
  auto ops = operations().size();
  // The submit names no version and is told to rebase. That answer is a success, not an error, so
  // the unchanged counts below are not the result of a failed call. Tracking must be switched off
  // on this path as well.
  Json answer = ok("notes:submitSteps", {{"id", page}, {"steps", {"a"}}}, in_step("s2"));
  EXPECT_EQ(answer, Json({{"status", "needs-rebase"}, {"steps", Json::array()}, {"clientIds", Json::array()}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM events"), events);
  EXPECT_EQ(operations().size(), ops);
  EXPECT_EQ(count("SELECT COUNT(*) FROM deltas"), 0);
  EXPECT_EQ(count("SELECT enabled FROM tracking"), 0);
}

}  // namespace
}  // namespace store::localdb::testing
