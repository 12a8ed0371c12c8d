// app.sqlite: key-value and optimistic-insert tables.
#include "store/schema/app_db.h"
#include "store/sqlite/schema_open.h"

#include <gtest/gtest.h>

#include <span>

#include "store/support/sound.h"
#include "store/support/temp_dir.h"

namespace {

using store::StoreError;
using store::testing::query_value;
namespace schema = store::schema;

// Gives each test a new app.sqlite with all migrations applied, and checks the file for soundness
// when the test ends.
class AppDb : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = schema::open(dir_ / "app.sqlite", schema::APP_MIGRATIONS);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    db_.emplace(std::move(opened).value());
  }
  void TearDown() override { store::testing::expect_sound(*db_); }
  store::sqlite::Connection& db() { return *db_; }

  // Must stay above the connection: members are destroyed in reverse order, so the connection
  // closes before its folder goes.
  store::testing::TempDir dir_;
  std::optional<store::sqlite::Connection> db_;
};

TEST_F(AppDb, IsAtVersionTwo) { EXPECT_EQ(query_value<int64_t>(db(), "PRAGMA user_version"), 2); }

TEST_F(AppDb, KeyValueSetTwiceGetDelete) {
  // An absent key is a successful call with an empty value, not an error.
  EXPECT_EQ(*schema::kv_get(db(), "theme"), std::nullopt);
  ASSERT_TRUE(schema::kv_set(db(), "theme", R"({"dark":false})").ok());
  // No WHERE is needed, as the table holds one row; the count below confirms that the second set
  // replaced it and added none.
  int64_t first = query_value<int64_t>(db(), "SELECT updated_at FROM kv");
  ASSERT_TRUE(schema::kv_set(db(), "theme", R"({"dark":true})").ok());
  EXPECT_EQ(*schema::kv_get(db(), "theme"), std::optional<std::string>(R"({"dark":true})"));
  EXPECT_EQ(query_value<int64_t>(db(), "SELECT COUNT(*) FROM kv"), 1);
  // Greater or equal, because both sets can fall within the same tick of the clock.
  EXPECT_GE(query_value<int64_t>(db(), "SELECT updated_at FROM kv"), first);
  ASSERT_TRUE(schema::kv_delete(db(), "theme").ok());
  ASSERT_TRUE(schema::kv_delete(db(), "theme").ok());  // absent: still fine
  EXPECT_EQ(*schema::kv_get(db(), "theme"), std::nullopt);
}

// A replace swaps the full set of one database: "a" goes from EP1 and EP2 to EP3, while "b" keeps
// US9. Removing the old rows and adding the new ones must succeed or fail together.
TEST_F(AppDb, OptimisticReplaceKeepsDatabasesApartAndFailsWhole) {
  using List = std::vector<std::string>;
  ASSERT_TRUE(schema::optimistic_replace(db(), "a", {"EP1", "EP2"}).ok());
  ASSERT_TRUE(schema::optimistic_replace(db(), "b", {"US9"}).ok());
  ASSERT_TRUE(schema::optimistic_replace(db(), "a", {"EP3"}).ok());
  EXPECT_EQ(*schema::optimistic_list(db(), "a"), List{"EP3"});
  EXPECT_EQ(*schema::optimistic_list(db(), "b"), List{"US9"});
  // A repeated number breaks the key; the earlier set stays.
  auto repeated = schema::optimistic_replace(db(), "a", {"EP4", "EP4"});
  ASSERT_FALSE(repeated.ok());
  EXPECT_EQ(repeated.error().kind, StoreError::Kind::Sqlite);
  // The old set had to give way before the new rows went in, so finding EP3 here shows that the
  // failed call was rolled back in full.
  EXPECT_EQ(*schema::optimistic_list(db(), "a"), List{"EP3"});
  EXPECT_FALSE(db().in_transaction());
  // An empty list is valid and clears the set.
  ASSERT_TRUE(schema::optimistic_replace(db(), "a", {}).ok());
  EXPECT_EQ(*schema::optimistic_list(db(), "a"), List{});
  // All rows of one call carry one time.
  ASSERT_TRUE(schema::optimistic_replace(db(), "c", {"1", "2", "3"}).ok());
  EXPECT_EQ(query_value<int64_t>(db(), "SELECT COUNT(DISTINCT created_at) FROM optimistic WHERE database = 'c'"), 1);
}

// Starts from a file at version 1, where the second column could hold 'delete' as well as
// 'insert'. The upgrade must remove the first kind and keep the second.
TEST(AppDbUpgrade, SecondMigrationDropsDeleteRows) {
  store::testing::TempDir dir;
  auto path = dir / "app.sqlite";
  {
    auto v1 = schema::open(path, std::span(schema::APP_MIGRATIONS).first(1));
    ASSERT_TRUE(v1.ok());
    // The values are given by position and fit the four columns of version 1. The block then
    // closes the connection before the next open.
    ASSERT_TRUE(v1->execute_batch("INSERT INTO optimistic VALUES ('a', 'delete', 'EP1', 1);"
                                  "INSERT INTO optimistic VALUES ('a', 'insert', 'EP2', 1);")
                    .ok());
  }
  auto db = schema::open(path, schema::APP_MIGRATIONS);
  ASSERT_TRUE(db.ok());
  // Counted in the table itself, because the listing alone couldn't show whether the delete row
  // was removed or just filtered out.
  EXPECT_EQ(query_value<int64_t>(*db, "SELECT COUNT(*) FROM optimistic"), 1);
  EXPECT_EQ(*schema::optimistic_list(*db, "a"), std::vector<std::string>{"EP2"});
}

}  // namespace
