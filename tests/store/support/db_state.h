// The content of a research database as comparable values: every document table
// and record table, keyed by row id. Journal, operation and event tables are left
// out (undo adds to them by design), and so are `updated_at` members, which every
// `fields` write sets anew.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>

#include "store/localdb/types.h"

namespace store::testing {

using DbState = std::map<std::string, std::map<std::string, nlohmann::json>>;

inline DbState read_db_state(store::localdb::ResearchDbConnection& db) {
  DbState state;
  auto load = [&](const std::string& name, const std::string& sql) {
    auto statement = db.prepare(sql);
    EXPECT_TRUE(statement.ok()) << sql;
    if (!statement.ok()) return;
    auto& rows = state[name];
    auto done = statement->for_each({}, [&](const sqlite::Row& row) -> store::Result<void> {
      TRY_ASSIGN(std::string id, row.text(0));
      TRY_ASSIGN(std::string text, row.text(1));
      nlohmann::json value = nlohmann::json::parse(text);
      if (value.is_object()) value.erase("updated_at");
      rows[id] = std::move(value);
      return base::Ok();
    });
    EXPECT_TRUE(done.ok()) << sql;
  };
  for (const char* table : {"databases", "pages", "charts", "attributes", "products"})
    load(table, std::string("SELECT id, doc FROM ") + table);
  load("values", "SELECT id, doc FROM \"values\"");
  load("patents",
       "SELECT pub, json_object('added_at', added_at, 'corpus', corpus, 'deletedAt', deletedAt) FROM patents");
  for (const char* table : {"papers", "standards"})
    load(table, std::string("SELECT id, json_object('added_at', added_at, 'corpus', corpus, 'deletedAt', deletedAt, "
                            "'doc', doc) FROM ") +
                    table);
  return state;
}

inline bool soft_deleted(const nlohmann::json& row) {
  return row.is_object() && row.contains("deletedAt") && !row["deletedAt"].is_null();
}

// Every row of `first` is unchanged in `now`; rows `now` has in addition must be
// in the trash (the leftovers of undone inserts).
inline ::testing::AssertionResult same_content(const DbState& first, const DbState& now) {
  for (const auto& [table, rows] : now) {
    auto before = first.find(table);
    for (const auto& [id, row] : rows) {
      const nlohmann::json* old = nullptr;
      if (before != first.end()) {
        auto found = before->second.find(id);
        if (found != before->second.end()) old = &found->second;
      }
      if (!old && !soft_deleted(row))
        return ::testing::AssertionFailure() << table << " " << id << " is new and live: " << row.dump();
      if (old && *old != row)
        return ::testing::AssertionFailure() << table << " " << id << " was " << old->dump() << " and is "
                                             << row.dump();
    }
  }
  for (const auto& [table, rows] : first) {
    auto after = now.find(table);
    for (const auto& [id, row] : rows)
      if (after == now.end() || !after->second.count(id))
        return ::testing::AssertionFailure() << table << " " << id << " is gone, was " << row.dump();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace store::testing
