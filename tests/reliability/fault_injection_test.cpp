// Every write, sync and open a mutation makes on its database file, failed one at a
// time with an I/O error or a full disk: the call answers an error, the database
// holds exactly what it held before, the registry's counts still match it, and the
// same call then works.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "reliability/db_dump.h"
#include "reliability/faulty_vfs.h"
#include "reliability/scene.h"
#include "store/localdb/migrations.h"

namespace reliability {
namespace {

// Sweeps a fault over an operation: the Nth matching file call fails, for N = 1, 2, and so on,
// until a run ends without the fault having fired. One suite does this to the mutations listed in
// cases(), the other to opening a database and to a checkpoint. Both depend on the same order
// around the shared FaultyVfs: install it before the suite, prepare the state, arm, run the one
// operation, disarm, then ask whether it fired.
struct MutationCase {
  std::string label;
  // Fills the database and gives the call's arguments.
  std::function<Json(Scene&)> setup;
  std::string name;
};

// Gives the first column of the row as text, or an empty string when the statement cannot be
// prepared or the read fails.
std::string first_id(Scene& scene, const std::string& sql) {
  auto statement = scene.db().prepare(sql);
  if (!statement.ok()) return {};
  auto id = statement->query_row({}, [](const store::sqlite::Row& row) { return row.text(0); });
  return id.ok() ? *id : std::string();
}

// Each setup runs before the fault is armed, so its own writes are neither failed nor counted. It
// returns the arguments for the one call under test.
std::vector<MutationCase> cases() {
  // The setups below capture this helper by copy, because they are called after this function has
  // returned.
  auto records = [](Scene& s) { s.ok("records:insert", {{"object", "patent"}, {"records", {"US1", "US2"}}}); };
  return {
      {"page insert", [](Scene&) { return Json{{"type", "table"}, {"name", "T"}}; }, "pages:insert"},
      {"record insert", [](Scene&) { return Json{{"object", "patent"}, {"records", {"US1", "US2", "US3"}}}; },
       "records:insert"},
      {"record removal to the trash",
       [records](Scene& s) {
         records(s);
         return Json{{"object", "patent"}, {"records", {"US1"}}};
       },
       "records:removeMany"},
      {"re-added record",
       [records](Scene& s) {
         records(s);
         // US1 goes to the trash first, so the insert under test meets a record that was removed
         // and not a new one.
         s.ok("records:removeMany", {{"object", "patent"}, {"records", {"US1"}}}, "s0");
         return Json{{"object", "patent"}, {"records", {"US1"}}};
       },
       "records:insert"},
      {"dropped note cell",
       [](Scene& s) {
         std::string memo = s.ok("attributes:insert", {{"name", "Memo"}, {"type", "note"}}).get<std::string>();
         // The cell needs text first, so that the empty value in the arguments has something to
         // clear.
         s.ok("values:update", {{"record", "US1"}, {"attribute", memo}, {"value", "text"}});
         return Json{{"record", "US1"}, {"attribute", memo}, {"value", ""}};
       },
       "values:update"},
      {"product insert", [](Scene&) { return Json{{"name", "P"}}; }, "products:insert"},
      {"undo write",
       [records](Scene& s) {
         records(s);
         s.ok("records:removeMany", {{"object", "patent"}, {"records", {"US2"}}}, "s0");
         // The stamp is made when the removal runs, so it has to be read back from the operation
         // that recorded it. The cast suits first_id, which reads text; std::stoll below makes it
         // a number again.
         std::string stamp = first_id(s, "SELECT CAST(doc ->> '$.deletedAt' AS TEXT) FROM operations WHERE doc ->> '$.trash' IS NOT NULL");
         return Json{{"writes", {{{"kind", "unstamp"}, {"table", "patents"}, {"ids", {"US2"}}, {"deletedAt", std::stoll(stamp)}}}}};
       },
       "operations:apply"},
      {"note steps",
       [](Scene& s) {
         std::string note = s.ok("pages:insert", {{"type", "note"}, {"name", "N"}}).get<std::string>();
         return Json{{"id", note}, {"version", 1}, {"steps", {"a", "b"}}};
       },
       "notes:submitSteps"},
  };
}

// points is the sum of the other two; the last run, in which no fault fires, is not counted.
struct Tally {
  int points = 0;
  int failed_calls = 0;
  int survived_calls = 0;
};

// Runs the case with the Nth call of `kind` failing, N = 1, 2, ... until the call
// makes fewer than N such calls.
void fail_each_call(const MutationCase& c, FaultKind kind, Tally& tally) {
  constexpr int kMaxPoints = 200;
  for (int nth = 1; nth <= kMaxPoints; ++nth) {
    SCOPED_TRACE(c.label + " fault " + std::to_string(static_cast<int>(kind)) + " #" + std::to_string(nth));
    // A new scene for each N: the sweep works only if the call makes the same sequence of writes
    // every time, which a database changed by an earlier round would not give.
    Scene scene;
    ASSERT_TRUE(scene.ready());
    Json args = c.setup(scene);
    TableDump before = dump_tables(scene.db());
    std::string counts = scene.registry_counts();

    int error = nth % 2 == 1 ? SQLITE_IOERR : SQLITE_FULL;
    FaultyVfs::arm(FaultPlan{kind, nth, error, "db1.sqlite"});
    auto answer = scene.mutate(c.name, args, "step");
    // Disarmed before anything else touches the database, so that the dumps and the retry below
    // run without a fault.
    FaultyVfs::disarm();
    // The call made fewer than N such calls, so every point has been tried. With 5 writes, N = 1
    // to 5 fire and N = 6 ends the sweep here, where the call must succeed.
    if (!FaultyVfs::fired()) {
      ASSERT_TRUE(answer.ok()) << answer.error().message;
      return;
    }
    ++tally.points;
    if (answer.ok()) {
      // SQLite got past the failure (a write it could repeat): the change is whole.
      ++tally.survived_calls;
      EXPECT_NE(dump_tables(scene.db()), before);
    } else {
      ++tally.failed_calls;
      EXPECT_EQ(dump_tables(scene.db()), before) << answer.error().message;
      EXPECT_EQ(scene.registry_counts(), counts);
      // The retry uses the same scene and the same arguments, so a failure that left the scene
      // unusable would show here.
      auto again = scene.mutate(c.name, args, "step");
      EXPECT_TRUE(again.ok()) << again.error().message;
    }
    EXPECT_EQ(scene.integrity(), "ok");
    // Reached on both branches, so the counts are checked after a retried call as well as after
    // one that survived its fault.
    EXPECT_EQ(scene.registry_counts(), scene.live_counts());
  }
  // Reached only if all 200 rounds fired; the cap keeps a call that never runs out of points from
  // looping without end.
  ADD_FAILURE() << c.label << " made more than " << kMaxPoints << " calls";
}

struct Point {
  std::size_t index;
  FaultKind kind;
};

class FaultInjection : public ::testing::TestWithParam<Point> {
 protected:
  static void SetUpTestSuite() { FaultyVfs::install(); }
};

// Odd points fail with an I/O error, even ones with a full disk.
TEST_P(FaultInjection, EveryFailedCallLeavesTheDatabaseAsItWas) {
  Tally tally;
  // Taken by value: cases() returns a temporary vector, and a reference from at() would dangle
  // after this statement.
  const MutationCase c = cases().at(GetParam().index);
  fail_each_call(c, GetParam().kind, tally);
  std::printf("%s: %d fault points, %d calls failed cleanly, %d went through\n", c.label.c_str(), tally.points,
              tally.failed_calls, tally.survived_calls);
  // Without this, a case whose writes the fault never reached would pass with nothing tested.
  EXPECT_GT(tally.failed_calls, 0);
}

std::vector<Point> all_points() {
  std::vector<Point> out;
  for (std::size_t i = 0; i < cases().size(); ++i)
    out.push_back(Point{i, FaultKind::Write});
  return out;
}

// Test names may hold only letters, digits and underscores, so "re-added record" becomes
// "re_added_record_Write". The names in kKinds are picked by the enumerator's value and must keep
// the order of FaultKind.
std::string point_name(const ::testing::TestParamInfo<Point>& info) {
  static const std::array<const char*, 3> kKinds = {"Write", "Sync", "Open"};
  std::string name = cases().at(info.param.index).label + "_" + kKinds.at(static_cast<std::size_t>(info.param.kind));
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Mutations, FaultInjection, ::testing::ValuesIn(all_points()), point_name);

// Mutations make no open and no sync in WAL mode with synchronous NORMAL; those
// come with opening a database (creation and migrations) and with checkpoints.
class OpenAndCheckpointFaults : public ::testing::TestWithParam<FaultKind> {
 protected:
  static void SetUpTestSuite() { FaultyVfs::install(); }
};

// Gives -1 when the version cannot be read, which matches no real schema version, so the
// comparison fails.
int64_t schema_version(store::localdb::ResearchDbConnection& db) {
  auto statement = db.prepare("PRAGMA user_version");
  if (!statement.ok()) return -1;
  auto version = statement->query_row({}, [](const store::sqlite::Row& row) { return row.int64(0); });
  return version.ok() ? *version : -1;
}

TEST_P(OpenAndCheckpointFaults, AFailedOpeningLeavesAFileThatOpensLater) {
  constexpr int kMaxPoints = 400;
  int points = 0;
  for (int nth = 1; nth <= kMaxPoints; ++nth) {
    SCOPED_TRACE("fault #" + std::to_string(nth));
    // An empty directory each round, so that creation and all migrations run again from the start.
    store::testing::TempDir dir;
    auto path = dir / "fresh.sqlite";
    FaultyVfs::arm(FaultPlan{GetParam(), nth, nth % 2 == 1 ? SQLITE_IOERR : SQLITE_FULL, "fresh.sqlite"});
    {
      auto opened = store::localdb::open_database(path);
      FaultyVfs::disarm();
      if (!FaultyVfs::fired()) {
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        std::printf("opening: %d fault points\n", points);
        return;
      }
      ++points;
      if (opened.ok()) {
        // An opening that reports success in spite of the fault must have finished its migrations.
        EXPECT_EQ(schema_version(*opened), static_cast<int64_t>(store::localdb::kSchemaVersion));
      }
    }
    // The first connection was closed with the block above, so this opens just what the
    // interrupted opening left on disk.
    auto again = store::localdb::open_database(path);
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_EQ(schema_version(*again), static_cast<int64_t>(store::localdb::kSchemaVersion));
  }
  ADD_FAILURE() << "opening made more than " << kMaxPoints << " calls";
}

TEST_P(OpenAndCheckpointFaults, AFailedCheckpointLosesNoCommittedChange) {
  constexpr int kMaxPoints = 200;
  for (int nth = 1; nth <= kMaxPoints; ++nth) {
    SCOPED_TRACE("fault #" + std::to_string(nth));
    {
      Scene scene;
      ASSERT_TRUE(scene.ready());
      scene.ok("records:insert", {{"object", "patent"}, {"records", {"US1", "US2"}}}, "s1");
      scene.ok("pages:insert", {{"type", "table"}, {"name", "T"}}, "s2");
      TableDump before = dump_tables(scene.db());
      FaultyVfs::arm(FaultPlan{GetParam(), nth, nth % 2 == 1 ? SQLITE_IOERR : SQLITE_FULL, "db1.sqlite"});
      (void)scene.db().execute("PRAGMA wal_checkpoint(TRUNCATE)");
      FaultyVfs::disarm();
      bool fired = FaultyVfs::fired();
      // Checked whatever the checkpoint answered. It copies committed pages from the log into the
      // database file, so a failure part way must leave every row readable.
      EXPECT_EQ(dump_tables(scene.db()), before);
      EXPECT_EQ(scene.integrity(), "ok");
      // A further write must still work after the failed checkpoint.
      scene.ok("pages:insert", {{"type", "table"}, {"name", "After"}}, "s3");
      // Tested after the checks, so the round without a fault goes through them too. A kind of
      // call that the checkpoint never makes ends at N = 1 with 0 points and passes.
      if (!fired) {
        std::printf("checkpoint: %d fault points\n", nth - 1);
        return;
      }
    }
  }
  ADD_FAILURE() << "the checkpoint made more than " << kMaxPoints << " calls";
}

INSTANTIATE_TEST_SUITE_P(Kinds, OpenAndCheckpointFaults,
                         ::testing::Values(FaultKind::Write, FaultKind::Sync, FaultKind::Open),
                         [](const ::testing::TestParamInfo<FaultKind>& info) {
                           return std::string(info.param == FaultKind::Write  ? "Write"
                                              : info.param == FaultKind::Sync ? "Sync"
                                                                               : "Open");
                         });

}  // namespace
}  // namespace reliability
