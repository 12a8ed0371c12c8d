// Pragma updates from values and statements run for their changes.
#include "store/sqlite/pragma.h"

#include <gtest/gtest.h>

#include <vector>

#include "store/sqlite/schema_open.h"
#include "store/support/temp_dir.h"

namespace {

using store::StoreError;
using store::sqlite::Connection;
using store::sqlite::Param;

// Gives each test a fresh database with one table. The ANY columns of a STRICT table store values
// of every type without converting them, so integers, text and null can be bound alike.
class PragmaRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an empty list of migrations there is nothing to run, so user_version stays at the 0 of
    // a new file.
    auto opened = store::schema::open(dir_ / "t.sqlite", {});
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    // A failed ASSERT in SetUp makes the framework skip the test body, so db() is not reached with
    // an empty optional.
    db_.emplace(std::move(opened).value());
    ASSERT_TRUE(db_->execute_batch("CREATE TABLE t (a ANY, b ANY, c ANY) STRICT;").ok());
  }
  Connection& db() { return *db_; }
  int64_t user_version() { return *store::schema::user_version(db()); }
  int64_t rows() {
    auto stmt = db().prepare("SELECT COUNT(*) FROM t");
    return *stmt->query_row({}, [](const store::sqlite::Row& r) { return r.int64(0); });
  }

  store::testing::TempDir dir_;
  // Declared after dir_ so that it is destroyed first and the connection closes before the folder
  // object goes.
  std::optional<Connection> db_;
};

// A name may start with a letter, an underscore or a non-ASCII byte; digits and $ are accepted
// only after that. The literal goes into the text as given, so a text value has to be quoted
// beforehand, which turns O'Brien into 'O''Brien'.
TEST(PragmaText, LiteralsAndNames) {
  struct Case {
    std::string name, literal;
    std::optional<std::string> text;  // none: the invalid-pragma error
  };
  const Case cases[] = {
      {"user_version", "0", "PRAGMA user_version=0"},
      {"user_version", "-1", "PRAGMA user_version=-1"},
      {"application_id", store::sqlite::quote_sql_literal("O'Brien"), "PRAGMA application_id='O''Brien'"},
      {"_x$9", "1", "PRAGMA _x$9=1"},
      {"\xC3\xA9t\xC3\xA9", "1", "PRAGMA \xC3\xA9t\xC3\xA9=1"},
      {"", "1", std::nullopt},
      {"user version", "1", std::nullopt},
      {"foreign-keys", "1", std::nullopt},
      {"9lives", "1", std::nullopt},
      {"$x", "1", std::nullopt},
      {"x;DROP TABLE t", "1", std::nullopt},
  };
  for (const auto& c : cases) {
    auto text = store::sqlite::pragma_text(c.name, c.literal);
    if (c.text) {
      ASSERT_TRUE(text.ok()) << c.name;
      EXPECT_EQ(*text, *c.text);
    } else {
      ASSERT_FALSE(text.ok()) << c.name;
      // The error repeats the refused name unchanged, even when it is empty.
      EXPECT_EQ(text.error(), StoreError::sqlite("Invalid pragma \"" + c.name + "\""));
    }
  }
}

TEST_F(PragmaRoutines, EachValueKindTakesEffect) {
  // SQLite keeps user_version as a signed number, so -1 reads back as -1.
  ASSERT_TRUE(store::sqlite::pragma_update_int(db(), "user_version", -1).ok());
  EXPECT_EQ(user_version(), -1);
  ASSERT_TRUE(store::sqlite::pragma_update_int(db(), "user_version", 0).ok());
  EXPECT_EQ(user_version(), 0);
  ASSERT_TRUE(store::sqlite::pragma_update_bool(db(), "defer_foreign_keys", true).ok());
  auto deferred = db().prepare("PRAGMA defer_foreign_keys");
  // SQLite has no boolean type, so true reads back as the integer 1.
  EXPECT_EQ(*deferred->query_row({}, [](const store::sqlite::Row& r) { return r.int64(0); }), 1);
  ASSERT_TRUE(store::sqlite::pragma_update_text(db(), "synchronous", "FULL").ok());
  EXPECT_FALSE(store::sqlite::pragma_update_text(db(), "foreign-keys", "ON").ok());
}

TEST_F(PragmaRoutines, StatementsRunWithTheirExactParameterCount) {
  // The value returned is the number of rows changed.
  EXPECT_EQ(*store::sqlite::execute_without_params(db(), "INSERT INTO t VALUES (1, 2, 3)"), 1);
  const std::vector<Param> three = {int64_t{1}, "two", nullptr};
  EXPECT_EQ(*store::sqlite::execute_with_params(db(), "INSERT INTO t VALUES (?1, ?2, ?3)", three), 1);
  EXPECT_EQ(rows(), 2);

  struct Case {
    std::vector<Param> values;
    std::string error;
  };
  // Surplus values are counted only up to the first one that does not fit: five values for three
  // parameters report "Got 4", the same as four do. Too few values report their real count.
  const Case cases[] = {
      {{int64_t{1}, int64_t{2}}, "Wrong number of parameters passed to query. Got 2, needed 3"},
      {{int64_t{1}, int64_t{2}, int64_t{3}, int64_t{4}}, "Wrong number of parameters passed to query. Got 4, needed 3"},
      {{int64_t{1}, int64_t{2}, int64_t{3}, int64_t{4}, int64_t{5}},
       "Wrong number of parameters passed to query. Got 4, needed 3"},
  };
  for (const auto& c : cases) {
    auto run = store::sqlite::execute_with_params(db(), "INSERT INTO t VALUES (?1, ?2, ?3)", c.values);
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error(), StoreError::sqlite(c.error));
  }
  // A parameter left without a value is an error and is not stored as null: ?1 needs one value and
  // gets 0.
  auto unbound = store::sqlite::execute_without_params(db(), "INSERT INTO t VALUES (?1, 2, 3)");
  EXPECT_EQ(unbound.error(), StoreError::sqlite("Wrong number of parameters passed to query. Got 0, needed 1"));
  // A statement that yields a row is refused, even though it changes nothing.
  auto row = store::sqlite::execute_without_params(db(), "SELECT 1");
  EXPECT_EQ(row.error(), StoreError::sqlite("Execute returned results - did you mean to call query?"));
  // The two rows are those of the successful inserts at the top.
  EXPECT_EQ(rows(), 2);  // nothing of the refused runs was inserted
}

}  // namespace
