// Opening store files and migrating them by user_version.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/log/log.h"
#include "store/sqlite/schema_open.h"
#include "store/support/temp_dir.h"

namespace {

using store::StoreError;
using store::sqlite::Connection;
using store::sqlite::Row;

// Each migration leaves a trace, so which ones ran can be read back.
constexpr std::array<std::string_view, 4> kFour = {
    "CREATE TABLE log (k INTEGER NOT NULL);",
    "INSERT INTO log VALUES (2);",
    "SELECT 1;",
    "INSERT INTO log VALUES (4);",
};

// Rowid order is the order the INSERTs ran in, so the result shows which migrations ran, how often
// and in what sequence. Scripts 1 and 3 of kFour add no row, so a full run reads {2, 4}. A failed
// query is recorded as a test failure and gives an empty vector, so the error result is never
// dereferenced.
std::vector<int64_t> log_of(Connection& db) {
  auto rows = db.prepare("SELECT k FROM log ORDER BY rowid")->query_all({}, [](const Row& r) {
    return r.int64(0);
  });
  EXPECT_TRUE(rows.ok());
  return rows.ok() ? *rows : std::vector<int64_t>{};
}

// Dereferences the result unchecked, so it needs a connection on which the version can be read.
int64_t version_of(Connection& db) { return *store::schema::user_version(db); }

// Two checks are needed because integrity_check does not report foreign key violations. It returns
// the single row "ok" when it finds nothing, while foreign_key_check returns one row per
// violation, so no row at all is the passing case there.
void expect_sound(Connection& db) {
  auto integrity = db.prepare("PRAGMA integrity_check")->query_row({}, [](const Row& r) { return r.text(0); });
  EXPECT_EQ(*integrity, "ok");
  auto fk = db.prepare("PRAGMA foreign_key_check")->query_optional({}, [](const Row& r) { return r.text(0); });
  EXPECT_EQ(*fk, std::nullopt);
}

class Migrations : public ::testing::Test {
 protected:
  store::testing::TempDir dir_;
  // Declared after dir_ because its initializer uses dir_. Neither "nested" nor "deeper" exists
  // when a test starts.
  std::filesystem::path file_ = dir_ / "nested" / "deeper" / "m.sqlite";
};

TEST_F(Migrations, NewFileGetsEveryMigrationInOrderAndParentsAreCreated) {
  auto db = store::schema::open(file_, kFour);
  ASSERT_TRUE(db.ok()) << db.error().message;
  EXPECT_EQ(version_of(*db), 4);  // the no-op script counts as a version too
  EXPECT_EQ(log_of(*db), (std::vector<int64_t>{2, 4}));
  expect_sound(*db);
}

TEST_F(Migrations, OnlyPendingMigrationsRun) {
  // Leaves the file at version 2 with the log {2}. Running script 1 again would fail on the
  // existing table, and running script 2 again would read {2, 2, 4} below.
  ASSERT_TRUE(store::schema::open(file_, std::span(kFour).first(2)).ok());
  auto db = store::schema::open(file_, kFour);
  ASSERT_TRUE(db.ok());
  EXPECT_EQ(log_of(*db), (std::vector<int64_t>{2, 4}));
  // Opening again at the newest version applies nothing.
  db = store::schema::open(file_, kFour);
  // The second open runs while the first connection is still held, since db is only replaced
  // afterwards. A repeated script 4 would show up as {2, 4, 4}.
  EXPECT_EQ(log_of(*db), (std::vector<int64_t>{2, 4}));
}

TEST_F(Migrations, FailureInMigrationKLeavesVersionKMinusOneAndTheNextOpenResumes) {
  // Migration 3 creates a table and then fails: neither its table nor its version stay.
  const std::array<std::string_view, 4> broken = {kFour[0], kFour[1],
                                                  "CREATE TABLE half (x); SELECT no_such_function();",
                                                  kFour[3]};
  // Scripts 1 and 2 succeed first. In script 3 the CREATE TABLE works and only the SELECT after it
  // fails, so the whole script has to be undone as one unit.
  auto failed = store::schema::open(file_, broken);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), StoreError::sqlite("no such function: no_such_function"));
  {
    // Passing just two scripts keeps script 3 from being tried here, so the state is looked at
    // before the resume below.
    auto db = store::schema::open(file_, std::span(kFour).first(2));
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(version_of(*db), 2);
    auto half = db->prepare("SELECT COUNT(*) FROM sqlite_schema WHERE name = 'half'")->query_row(
        {}, [](const Row& r) { return r.int64(0); });
    EXPECT_EQ(*half, 0);
  }
  auto db = store::schema::open(file_, kFour);
  ASSERT_TRUE(db.ok());
  EXPECT_EQ(version_of(*db), 4);
  // A single 2 shows that the resumed run started at script 3 and did not repeat script 2.
  EXPECT_EQ(log_of(*db), (std::vector<int64_t>{2, 4}));
  expect_sound(*db);
}

TEST_F(Migrations, FailedCommitLeavesThePreviousVersion) {
  // The deferred foreign key is only checked at COMMIT, which therefore fails.
  const std::array<std::string_view, 2> commit_fails = {
      "CREATE TABLE p (id INTEGER PRIMARY KEY);"
      "CREATE TABLE c (p INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);",
      "INSERT INTO c VALUES (7);"};
  // No row 7 exists in p, yet the INSERT itself passes. SQLite keeps the transaction open when
  // COMMIT fails on a deferred key, so the row is gone only once it is rolled back.
  auto failed = store::schema::open(file_, commit_fails);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), StoreError::sqlite("FOREIGN KEY constraint failed"));
  auto db = store::schema::open(file_, std::span(commit_fails).first(1));
  ASSERT_TRUE(db.ok());
  EXPECT_EQ(version_of(*db), 1);
  // A leftover row 7 in c would be reported here by foreign_key_check.
  expect_sound(*db);
}

TEST_F(Migrations, NewerFileOpensWithoutMigratingAndWarns) {
  ASSERT_TRUE(store::schema::open(file_, kFour).ok());
  base::log::LogConfig logging;
  logging.logs_dir = dir_ / "logs";
  logging.to_stdout = false;
  ASSERT_TRUE(base::log::init(logging).ok());
  {
    // After a downgrade: the older program knows three migrations of four.
    auto older = store::schema::open(file_, std::span(kFour).first(3));
    ASSERT_TRUE(older.ok()) << older.error().message;
    // The stored version stays 4 and is not lowered to the 3 scripts passed in, otherwise the last
    // open below would run script 4 a second time.
    EXPECT_EQ(version_of(*older), 4);
    EXPECT_EQ(log_of(*older), (std::vector<int64_t>{2, 4}));
  }
  ASSERT_TRUE(base::log::init(base::log::LogConfig{}).ok());  // flushes and closes the file
  // Reading has to wait for the second init above, or the warning might not be in the file yet.
  std::ifstream in(dir_ / "logs" / std::string(base::log::kDefaultLogFileName));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[WARN]"), std::string::npos) << text;
  EXPECT_NE(text.find("schema version 4 is newer than this version of Vantrelo knows (3)"), std::string::npos) << text;
  auto db = store::schema::open(file_, kFour);
  ASSERT_TRUE(db.ok());
  EXPECT_EQ(log_of(*db), (std::vector<int64_t>{2, 4}));
}

TEST_F(Migrations, UnwritableFolderIsAnIoError) {
  // A regular file stands where a parent folder is needed, so creating "sub" fails whatever
  // permissions the test runs with.
  std::filesystem::path blocked = dir_ / "file";
  { std::ofstream(blocked) << "x"; }
  auto failed = store::schema::open(blocked / "sub" / "m.sqlite", kFour);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind, StoreError::Kind::Io);
}

TEST_F(Migrations, NonDatabaseFileIsASqliteError) {
  // An ofstream does not create parent folders. Without this line the write would fail silently
  // and open would find no file to reject.
  std::filesystem::create_directories(file_.parent_path());
  { std::ofstream(file_) << std::string(4096, 'x'); }
  auto failed = store::schema::open(file_, kFour);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), StoreError::sqlite("file is not a database"));
}

}  // namespace
