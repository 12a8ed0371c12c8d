// Checks a store file after a scenario: integrity and foreign keys must hold.
#pragma once

#include <gtest/gtest.h>

#include "store/sqlite/connection.h"

namespace store::testing {

// Runs SQLite's integrity and foreign key checks and reads the first row of each; query_value
// reads one value for a test's own comparison. Problems are recorded as test failures, and the
// ASSERT macros here need a function that returns void.
inline void expect_sound(sqlite::Connection& db) {
  auto integrity = db.prepare("PRAGMA integrity_check");
  ASSERT_TRUE(integrity.ok());
  auto ok = integrity->query_row({}, [](const sqlite::Row& r) { return r.text(0); });
  ASSERT_TRUE(ok.ok()) << ok.error().message;
  EXPECT_EQ(*ok, "ok");
  auto fk = db.prepare("PRAGMA foreign_key_check");
  ASSERT_TRUE(fk.ok());
  // The check yields one row per violation, starting with the table name, so no row means the keys
  // hold.
  auto violation = fk->query_optional({}, [](const sqlite::Row& r) { return r.text(0); });
  ASSERT_TRUE(violation.ok());
  EXPECT_EQ(*violation, std::nullopt) << "foreign key violation in table " << violation->value_or("");
}

template <typename T>
T query_value(sqlite::Connection& db, std::string_view sql) {
  auto stmt = db.prepare(sql);
  EXPECT_TRUE(stmt.ok()) << sql;
  auto v = stmt->query_row({}, [](const sqlite::Row& r) -> store::Result<T> {
    if constexpr (std::is_same_v<T, std::string>) {
      return r.text(0);
    } else {
      return r.int64(0);
    }
  });
  EXPECT_TRUE(v.ok()) << sql << ": " << v.error().message;
  return v.ok() ? *v : T{};
}

}  // namespace store::testing
