// Statements, rows, the statement cache and transactions of the SQLite layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/sqlite/connection.h"
#include "store/sqlite/schema_open.h"
#include "store/sqlite/transaction.h"
#include "store/support/temp_dir.h"

namespace {

using store::Result;
using store::StoreError;
using store::sqlite::Connection;
using store::sqlite::Row;

// Opens a file with an empty migration list, so the tests see the SQLite layer without any store
// schema, and adds one small table that they share.
class SqliteLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = store::schema::open(dir_ / "t.sqlite", {});
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    db_.emplace(std::move(opened).value());
    // In a STRICT table an ANY column stores values without converting them. The tests rely on
    // this to check that each bound value arrives with its own type.
    ASSERT_TRUE(db_->execute_batch("CREATE TABLE t (k TEXT PRIMARY KEY, v ANY) STRICT;").ok());
  }
  Connection& db() { return *db_; }

  // Reads a setting as text whatever its type. The integer reader goes first: it refuses text
  // instead of converting it, so "wal" falls through to the text reader while 5000 comes back as
  // "5000".
  std::string pragma_text(const char* sql) {
    auto stmt = db().prepare(sql);
    EXPECT_TRUE(stmt.ok());
    auto v = stmt->query_row({}, [](const Row& r) -> Result<std::string> {
      if (r.is_null(0)) return std::string("null");
      auto i = r.int64(0);
      if (i.ok()) return std::to_string(*i);
      return r.text(0);
    });
    EXPECT_TRUE(v.ok()) << v.error().message;
    return v.ok() ? *v : "";
  }

  store::testing::TempDir dir_;
  std::optional<Connection> db_;
};

TEST_F(SqliteLayer, OpenAppliesConnectionSettings) {
  EXPECT_EQ(pragma_text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(pragma_text("PRAGMA synchronous"), "1");  // NORMAL
  // SQLite has foreign keys off unless a connection turns them on, so every constraint in the
  // schemas depends on this setting.
  EXPECT_EQ(pragma_text("PRAGMA foreign_keys"), "1");
  // Milliseconds to wait for a lock held by another connection before giving up.
  EXPECT_EQ(pragma_text("PRAGMA busy_timeout"), "5000");
}

TEST_F(SqliteLayer, TypedValuesRoundTrip) {
  const std::vector<uint8_t> bytes = {0, 1, 255};
  const std::vector<uint8_t> empty;
  ASSERT_TRUE(db().execute("INSERT INTO t VALUES (?1, ?2)", {"i", int64_t{-7}}).ok());
  ASSERT_TRUE(db().execute("INSERT INTO t VALUES (?1, ?2)", {"s", "caf\xC3\xA9"}).ok());
  ASSERT_TRUE(db().execute("INSERT INTO t VALUES (?1, ?2)", {"b", bytes}).ok());
  // An empty vector must be stored as a blob of length zero, not as NULL; the blob reader below
  // gets it back as an empty vector.
  ASSERT_TRUE(db().execute("INSERT INTO t VALUES (?1, ?2)", {"e", empty}).ok());
  // An empty optional is bound as NULL, and both optional readers turn it back into an empty
  // optional.
  ASSERT_TRUE(db().execute("INSERT INTO t VALUES (?1, ?2)", {"n", std::optional<int64_t>()}).ok());
  ASSERT_TRUE(db().execute("INSERT INTO t VALUES (?1, ?2)", {"r", 1.5}).ok());

  // One statement serves all the reads below, so each run must reset it and replace the earlier
  // key.
  auto stmt = db().prepare_cached("SELECT v FROM t WHERE k = ?1");
  ASSERT_TRUE(stmt.ok());
  EXPECT_EQ(*stmt->query_row({"i"}, [](const Row& r) { return r.int64(0); }), -7);
  EXPECT_EQ(*stmt->query_row({"s"}, [](const Row& r) { return r.text(0); }), "caf\xC3\xA9");
  EXPECT_EQ(*stmt->query_row({"b"}, [](const Row& r) { return r.blob(0); }), bytes);
  EXPECT_EQ(*stmt->query_row({"e"}, [](const Row& r) { return r.blob(0); }), empty);
  EXPECT_EQ(*stmt->query_row({"n"}, [](const Row& r) { return r.optional_text(0); }), std::nullopt);
  EXPECT_EQ(*stmt->query_row({"n"}, [](const Row& r) { return r.optional_int64(0); }), std::nullopt);
  EXPECT_EQ(*stmt->query_row({"r"}, [](const Row& r) { return r.real(0); }), 1.5);
  // An integer other than zero reads as true, here -7.
  EXPECT_TRUE(*stmt->query_row({"i"}, [](const Row& r) { return r.boolean(0); }));
}

// Texts are bound in place during a run, and with SQLite measuring them where they
// end in a NUL byte: every form keeps its bytes exactly, embedded NULs and a view
// into a longer text included, and what JSON functions read of them is the same.
TEST_F(SqliteLayer, TextsOfEveryFormKeepTheirBytes) {
  // The length 3 is needed for with_nul: built from the literal alone, the string would end at the
  // NUL and hold just "a".
  const std::string plain = "caf\xC3\xA9", empty, with_nul("a\0b", 3), longer = "{\"x\":1}tail";
  const std::string json = R"({"value":{"claim":"c"}})";
  struct Case {
    const char* key;
    store::sqlite::Param text;  // refers to the texts above
    // A copy of its own, so the expected bytes don't depend on the text that was bound.
    std::string stored;
  };
  const Case cases[] = {
      {"plain", plain, plain},
      {"literal", "lit", "lit"},
      {"empty", empty, ""},
      {"embedded NUL", with_nul, with_nul},
      {"view into a longer text", std::string_view(longer).substr(0, 7), "{\"x\":1}"},
      {"json", json, json},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(db().execute("INSERT INTO t VALUES (?1, ?2)", {c.key, c.text}).ok()) << c.key;
    // length() of a text counts characters and stops at the first NUL, while a blob is counted in
    // bytes. Without the cast, "a", NUL, "b" would give 1 instead of 3, and the word with the
    // accent 4 instead of 5.
    auto stored = db().prepare_cached("SELECT v, length(CAST(v AS BLOB)), typeof(v) FROM t WHERE k = ?1");
    auto row = stored->query_row({c.key}, [](const Row& r) -> Result<std::pair<std::string, int64_t>> {
      TRY_ASSIGN(std::string type, r.text(2));
      // Puts the actual type in the error, so a value stored as a blob shows up as such in the
      // failure message.
      if (type != "text") return base::Err(StoreError::sqlite(type));
      TRY_ASSIGN(std::string text, r.text(0));
      TRY_ASSIGN(int64_t length, r.int64(1));
      return std::make_pair(text, length);
    });
    ASSERT_TRUE(row.ok()) << c.key << ": " << row.error().message;
    EXPECT_EQ(row->first, c.stored) << c.key;
    EXPECT_EQ(row->second, static_cast<int64_t>(c.stored.size())) << c.key;
  }
  // The ->> operator returns the bare value, so the result is c without quotes.
  auto claim = db().prepare("SELECT ?1 ->> '$.value.claim'")->query_row({json}, [](const Row& r) { return r.text(0); });
  ASSERT_TRUE(claim.ok());
  EXPECT_EQ(*claim, "c");
}

// A run's values are gone once it returns: the statement keeps no binding to them
// (stepped again unbound, it sees NULL; a binding left behind would read freed bytes).
TEST_F(SqliteLayer, ARunLeavesNoBindingToItsValues) {
  // Prepared outside the block because it must outlive the values bound to it inside.
  auto insert = db().prepare("INSERT INTO t VALUES ('again', ?1)");
  ASSERT_TRUE(insert.ok());
  {
    const std::string gone(4096, 'g');
    const std::vector<uint8_t> bytes(4096, 7);
    auto select = db().prepare("SELECT ?1, ?2");
    ASSERT_TRUE(select->query_row({gone, bytes}, [](const Row& r) { return r.text(0); }).ok());
    // Stepped directly, with no new values given. The query still returns its row, but both
    // columns must now be NULL.
    ASSERT_TRUE(*select->step());
    EXPECT_TRUE(select->row().is_null(0));
    EXPECT_TRUE(select->row().is_null(1));
    ASSERT_TRUE(insert->execute({gone}).ok());
    // Frees the key, so that the second insert below doesn't fail on the primary key.
    ASSERT_TRUE(db().execute("DELETE FROM t WHERE k = 'again'").ok());
  }
  // The values no longer exist at this point. An insert returns no row, hence false, and it must
  // have written NULL.
  EXPECT_FALSE(*insert->step());
  auto value = db().prepare("SELECT v IS NULL FROM t WHERE k = 'again'")->query_row({}, [](const Row& r) {
    return r.boolean(0);
  });
  ASSERT_TRUE(value.ok()) << value.error().message;
  EXPECT_TRUE(*value);
}

// Fixes the exact wording of the errors: type mismatches, no row, a wrong number of parameters, a
// query passed to execute, and messages that come from SQLite itself. Changing a text means
// changing this table.
TEST_F(SqliteLayer, AccessLayerErrorTexts) {
  ASSERT_TRUE(db().execute("INSERT INTO t VALUES ('r', 2.5), ('s', 'x')").ok());
  auto stmt = db().prepare("SELECT v FROM t WHERE k = ?1");
  ASSERT_TRUE(stmt.ok());
  struct Case {
    Result<int64_t> result;
    const char* message;
  };
  // The calls run from top to bottom while the array is built, five of them on the same statement,
  // so each failed run must leave it ready for the next.
  Case cases[] = {
      {stmt->query_row({"r"}, [](const Row& r) { return r.int64(0); }),
       "Invalid column type Real at index: 0, name: v"},
      {stmt->query_row({"s"}, [](const Row& r) { return r.int64(0); }),
       "Invalid column type Text at index: 0, name: v"},
      {stmt->query_row({"none"}, [](const Row& r) { return r.int64(0); }), "Query returned no rows"},
      {stmt->query_row({}, [](const Row& r) { return r.int64(0); }),
       "Wrong number of parameters passed to query. Got 0, needed 1"},
      {stmt->query_row({"a", "b"}, [](const Row& r) { return r.int64(0); }),
       "Wrong number of parameters passed to query. Got 2, needed 1"},
      {db().execute("SELECT 1"), "Execute returned results - did you mean to call query?"},
      {db().execute("SELECT nope FROM t"), "no such column: nope"},
      {db().execute("INSERT INTO t VALUES ('s', 1)"), "UNIQUE constraint failed: t.k"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.result.ok()) << c.message;
    EXPECT_EQ(c.result.error(), StoreError::sqlite(c.message));
  }
  // Kept apart because a blob result has a different type from the integer results in the table.
  // Text isn't accepted as a blob, and the message is the same as for an integer.
  EXPECT_EQ(stmt->query_row({"s"}, [](const Row& r) { return r.blob(0); }).error().message,
            "Invalid column type Text at index: 0, name: v");
}

// The rest of the text after the first statement may hold blanks or a comment, but not another
// statement. Text with no statement at all is refused too.
TEST_F(SqliteLayer, PrepareRefusesASecondStatement) {
  auto two = db().prepare("SELECT 1; SELECT 2");
  ASSERT_FALSE(two.ok());
  EXPECT_EQ(two.error(), StoreError::sqlite("Multiple statements provided"));
  EXPECT_TRUE(db().prepare("SELECT 1;  -- trailing comment\n").ok());
  EXPECT_FALSE(db().prepare("   ").ok());
}

TEST_F(SqliteLayer, InvalidUtf8TextIsAnError) {
  // C3 opens a sequence of two bytes, and 28 isn't a valid second one. SQLite stores the text
  // regardless, so it is the reader that has to find the fault.
  ASSERT_TRUE(db().execute("INSERT INTO t VALUES ('x', CAST(X'C328' AS TEXT))").ok());
  auto stmt = db().prepare("SELECT v FROM t WHERE k = 'x'");
  EXPECT_FALSE(stmt->query_row({}, [](const Row& r) { return r.text(0); }).ok());
}

// The third row holds text where an integer is asked for. The whole query_all then fails; the two
// good rows before it aren't handed out as a partial result.
TEST_F(SqliteLayer, RowsIterateInOrderAndStopAtFirstError) {
  ASSERT_TRUE(db().execute("INSERT INTO t VALUES ('a', 1), ('b', 2), ('c', 'three')").ok());
  auto stmt = db().prepare("SELECT v FROM t ORDER BY k");
  auto all = stmt->query_all({}, [](const Row& r) { return r.int64(0); });
  ASSERT_FALSE(all.ok());
  auto some = db().prepare("SELECT k FROM t ORDER BY k")->query_all({}, [](const Row& r) { return r.text(0); });
  ASSERT_TRUE(some.ok());
  EXPECT_EQ(*some, (std::vector<std::string>{"a", "b", "c"}));
  // The statement was reset by the failed run and runs again from the start.
  auto first = stmt->query_optional({}, [](const Row& r) { return r.int64(0); });
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(*first, std::optional<int64_t>(1));
}

// The cache is keyed by the SQL text and holds at most 16 statements. A statement leaves it while
// in use and comes back when its object is destroyed; when it is full, the one unused for longest
// is dropped.
TEST_F(SqliteLayer, StatementCacheReusesAndEvictsLeastRecent) {
  const std::string base = "SELECT COUNT(*) FROM t WHERE v = ";
  for (int i = 0; i < 20; ++i) {
    auto stmt = db().prepare_cached(base + std::to_string(i));
    ASSERT_TRUE(stmt.ok());
    // The current statement is out at this moment, so i earlier ones are in the cache: 0 at first,
    // 16 at i = 16, and still 16 at i = 19 after three were dropped.
    EXPECT_EQ(db().cached_statement_count(), static_cast<std::size_t>(std::min(i, 16)));
  }
  EXPECT_EQ(db().cached_statement_count(), 16u);
  // Taken out, a statement is not in the cache; handed back, it is.
  sqlite3_stmt* handle = nullptr;
  {
    auto stmt = db().prepare_cached(base + "19");
    handle = stmt->handle();
    EXPECT_EQ(db().cached_statement_count(), 15u);
  }
  EXPECT_EQ(db().cached_statement_count(), 16u);
  // The same handle shows that the statement was reused and not prepared again.
  EXPECT_EQ(db().prepare_cached(base + "19")->handle(), handle);
  // 0 to 3 were the least recently used and are gone; 4 is still there.
  auto four = db().prepare_cached(base + "4");
  // The count falls from 16 to 15 because 4 was found and taken out; on a miss it would have
  // stayed at 16.
  EXPECT_EQ(db().cached_statement_count(), 15u);
}

// The first user binds a value and leaves without running the statement. Had the binding stayed,
// the next user of the same text would see "x" and IS NULL would be false.
TEST_F(SqliteLayer, CachedStatementComesBackWithBindingsCleared) {
  {
    auto stmt = db().prepare_cached("SELECT ?1 IS NULL");
    ASSERT_TRUE(stmt->bind({"x"}).ok());
  }
  auto stmt = db().prepare_cached("SELECT ?1 IS NULL");
  ASSERT_TRUE(*stmt->step());
  EXPECT_TRUE(*stmt->row().boolean(0));
}

// Leaving the block without a commit undoes the insert, as an early return in real code would. The
// second block commits, so its row is the one left at the end.
TEST_F(SqliteLayer, TransactionRollsBackUnlessCommitted) {
  {
    auto tx = db().transaction();
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(db().execute("INSERT INTO t VALUES ('gone', 1)").ok());
    EXPECT_TRUE(db().in_transaction());
  }
  EXPECT_FALSE(db().in_transaction());
  {
    auto tx = db().transaction();
    ASSERT_TRUE(db().execute("INSERT INTO t VALUES ('kept', 1)").ok());
    ASSERT_TRUE(tx->commit().ok());
  }
  auto keys = db().prepare("SELECT k FROM t")->query_all({}, [](const Row& r) { return r.text(0); });
  EXPECT_EQ(*keys, std::vector<std::string>{"kept"});
}

// A deferred foreign key is checked at commit, so the insert of 42 passes and the commit fails.
// SQLite keeps the transaction open after such a failure, so commit has to roll back itself; the
// checks below run while the transaction object still exists.
TEST_F(SqliteLayer, FailedCommitRollsBack) {
  ASSERT_TRUE(db().execute_batch("CREATE TABLE p (id INTEGER PRIMARY KEY);"
                                 "CREATE TABLE c (p INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);")
                  .ok());
  auto tx = db().transaction();
  ASSERT_TRUE(db().execute("INSERT INTO c VALUES (42)").ok());
  auto committed = tx->commit();
  ASSERT_FALSE(committed.ok());
  EXPECT_EQ(committed.error(), StoreError::sqlite("FOREIGN KEY constraint failed"));
  EXPECT_FALSE(db().in_transaction());
  EXPECT_EQ(*db().prepare("SELECT COUNT(*) FROM c")->query_row({}, [](const Row& r) { return r.int64(0); }), 0);
}

// The result includes the outer quotes, and each quote inside is doubled, so it can be placed in
// SQL text as it is.
TEST(SqliteLiteral, QuotesSingleQuotes) {
  EXPECT_EQ(store::sqlite::quote_sql_literal("it's"), "'it''s'");
}

}  // namespace
