// The runners: id checks, the registry check, first-use opening, poisoned locks.
#include <gtest/gtest.h>

#include <stdexcept>

#include "store/schema/app_db.h"
#include "store/state/state_fixture.h"

namespace {

using store::Result;
using store::StoreError;
using store::sqlite::Connection;
using store::testing::query_value;
using store::testing::StateTest;

// Passes small callbacks to the with_database, with_app_db and with_registry runners and checks
// what comes back. A research database call has to get past the id check, the registry and the
// opening of the file, and the tests make these stages fail one by one. Some drop state_ and build
// a new one on the same folder to stand for a restart. This shared callback counts the rows of the
// databases table, which is 1 in a newly created research database.
Result<int64_t> count_databases_rows(Connection& db) {
  auto stmt = db.prepare("SELECT COUNT(*) FROM databases");
  if (!stmt.ok()) return base::Err(stmt.error());
  return stmt->query_row({}, [](const store::sqlite::Row& r) { return r.int64(0); });
}

TEST_F(StateTest, BadIdsAreRefusedBeforeAnythingIsTouched) {
  // The escaped bytes are an accented letter in UTF-8, outside ASCII; the empty id gives a message
  // that ends right after the colon and space.
  for (const char* id : {"", ".", "..", "a/b", "a.b", "caf\xC3\xA9", "a b"}) {
    auto result = state().with_database(id, count_databases_rows);
    ASSERT_FALSE(result.ok()) << id;
    EXPECT_EQ(result.error(), StoreError::io(std::string("invalid path segment: ") + id));
  }
  // Not even the registry was opened.
  EXPECT_FALSE(exists(state().local_dir() / "registry.sqlite"));
  // A well-formed id passes the path check and fails at the registry, so no file may be created
  // for it.
  auto unknown = state().with_database("l0cnothere", count_databases_rows);
  EXPECT_EQ(unknown.error(), StoreError::io("unknown local database: l0cnothere"));
  EXPECT_FALSE(exists(state().database_path("l0cnothere")));
}

TEST_F(StateTest, FilesOpenAtTheirVersions) {
  ASSERT_TRUE(state().with_app_db([](Connection& db) { return store::schema::kv_set(db, "k", "v"); }).ok());
  auto app_version = state().with_app_db([](Connection& db) { return store::schema::user_version(db); });
  auto registry_version = state().with_registry([](Connection& db) { return store::schema::user_version(db); });
  EXPECT_EQ(*app_version, 2);
  EXPECT_EQ(*registry_version, 4);
  EXPECT_TRUE(exists(state().root() / "app.sqlite"));
  EXPECT_TRUE(exists(state().local_dir() / "registry.sqlite"));
}

TEST_F(StateTest, ASecondCallReusesTheConnectionAndTrashedDatabasesStillRun) {
  auto entry = store::state::create_database(state(), "Research", "org");
  ASSERT_TRUE(entry.ok()) << entry.error().message;
  Connection* first = nullptr;
  ASSERT_TRUE(state().with_database(entry->id, [&](Connection& db) -> Result<bool> {
    // Kept just for comparing addresses; the pointer is not used to reach the connection outside a
    // call.
    first = &db;
    return true;
  }).ok());
  ASSERT_TRUE(store::state::trash_database(state(), entry->id).ok());
  auto again = state().with_database(entry->id, [&](Connection& db) -> Result<bool> { return &db == first; });
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(*again);
}

TEST_F(StateTest, RegisteredDatabaseWithoutItsFileIsAnErrorNotANewEmptyFile) {
  auto entry = store::state::create_database(state(), "Research", "org");
  ASSERT_TRUE(entry.ok());
  // A fresh state (a new run) finds the row but not the file.
  auto path = state().database_path(entry->id);
  // Drops the state first, so that its connection does not hold the file while it is removed.
  state_.reset();
  ASSERT_TRUE(store::state::remove_database_files(path).ok());
  state_ = store::state::new_store_state(dir_ / "store");
  auto result = state().with_database(entry->id, count_databases_rows);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), StoreError::io("the file of local database " + entry->id + " is missing"));
  EXPECT_FALSE(exists(path));
}

TEST_F(StateTest, AFailedOpenIsRetriedOnTheNextCall) {
  auto entry = store::state::create_database(state(), "Research", "org");
  ASSERT_TRUE(entry.ok());
  auto path = state().database_path(entry->id);
  state_.reset();
  std::filesystem::copy_file(path, dir_ / "good.sqlite");
  ASSERT_TRUE(store::state::remove_database_files(path).ok());
  { std::ofstream(path) << std::string(4096, 'z'); }
  // 4096 bytes of z have no SQLite header, so the open fails with SQLite's own message.
  state_ = store::state::new_store_state(dir_ / "store");
  EXPECT_EQ(state().with_database(entry->id, count_databases_rows).error(),
            StoreError::sqlite("file is not a database"));
  // The same state is kept: had the failed open been stored, the call below would fail again
  // although the file is good.
  std::filesystem::copy_file(dir_ / "good.sqlite", path, std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(*state().with_database(entry->id, count_databases_rows), 1);
}

TEST_F(StateTest, APoisonedLockAnswersLockAndLeavesTheOthersWorking) {
  auto aborted = state().with_app_db([](Connection&) -> Result<int> { throw std::runtime_error("boom"); });
  ASSERT_FALSE(aborted.ok());
  EXPECT_EQ(aborted.error(), StoreError::io("store operation aborted: boom"));
  // The throw above left the app lock poisoned, so this call gets the lock error instead of a
  // value.
  auto later = state().with_app_db([](Connection& db) { return store::schema::kv_get(db, "k"); });
  EXPECT_EQ(later.error(), StoreError::lock());
  // The registry and the research databases have locks of their own.
  auto entry = store::state::create_database(state(), "Research", "org");
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(*state().with_database(entry->id, count_databases_rows), 1);
  // A failure inside the registry runner nested in a database call poisons only the registry.
  auto nested = state().with_database(entry->id, [&](Connection&) {
    // The registry runner turns the exception into an error result, so the outer callback returns
    // normally with it.
    return state().with_registry([](Connection&) -> Result<int> { throw std::logic_error("inner"); });
  });
  EXPECT_EQ(nested.error(), StoreError::io("store operation aborted: inner"));
  // The database call depends on the registry check, so the registry's poisoned lock stops it too.
  EXPECT_EQ(state().with_database(entry->id, count_databases_rows).error(), StoreError::lock());
  EXPECT_EQ(store::state::trash_database(state(), entry->id).error(), StoreError::lock());
  // TearDown runs its registry check through state_, which would get the lock error from the
  // poisoned state.
  state_ = store::state::new_store_state(dir_ / "store");  // a new run checks the files
}

}  // namespace
