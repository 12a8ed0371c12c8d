// app.sqlite: the device-wide key-value table of the interface's preferences and, per
// research database, the publication numbers recorded as optimistic inserts.
//
// Values are opaque texts (the interface stores JSON there); the store never looks
// into them. All operations run on the connection the store state hands out.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/common/store_result.h"
#include "store/sqlite/connection.h"

namespace store::schema {

inline constexpr std::array<std::string_view, 2> APP_MIGRATIONS = {
    R"sql(CREATE TABLE kv (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL,
  updated_at INTEGER NOT NULL
) STRICT;
CREATE TABLE optimistic (
  database TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('insert', 'delete')),
  pub TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (database, kind, pub)
) STRICT;
)sql",
    "DELETE FROM optimistic WHERE kind = 'delete';",
};

using sqlite::Connection;

Result<std::optional<std::string>> kv_get(Connection& db, std::string_view key);
// Inserts or replaces, stamping updated_at with the current time.
Result<void> kv_set(Connection& db, std::string_view key, std::string_view value);
// Deleting an absent key succeeds.
Result<void> kv_delete(Connection& db, std::string_view key);

// The database's optimistic inserts, in the order SQLite yields them.
Result<std::vector<std::string>> optimistic_list(Connection& db, std::string_view database);
// Replaces every row of the database (whatever its kind) by one 'insert' row per
// number, all with one created_at, in one transaction: on failure (a number listed
// twice) the previous set stays.
Result<void> optimistic_replace(Connection& db, std::string_view database,
                                const std::vector<std::string>& pubs);

}  // namespace store::schema
