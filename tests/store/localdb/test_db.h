// Fixtures of the research database tests: a fresh database in a temp folder, a
// test-only mutation frame and small SQL readers.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "store/localdb/journal.h"
#include "store/localdb/open_database.h"
#include "store/localdb/operation_capture.h"
#include "store/sqlite/transaction.h"
#include "store/support/temp_dir.h"

namespace store::localdb::testing {

using Json = nlohmann::ordered_json;

#define ASSERT_OK(expr)                                                             \
  do {                                                                              \
    auto&& assert_ok_result = (expr);                                               \
    ASSERT_TRUE(assert_ok_result.ok()) << #expr << ": " << assert_ok_result.error().message; \
  } while (0)

template <typename T>
T must(base::Result<T, StoreError> result) {
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message);
  if (!result.ok()) throw std::runtime_error(result.error().message);
  return std::move(result).value();
}

inline void must_ok(base::Result<void, StoreError> result) {
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message);
  if (!result.ok()) throw std::runtime_error(result.error().message);
}

// Column 0 of every row as text ("NULL" for SQL NULL), other columns joined by '|'.
inline std::vector<std::string> rows(ResearchDbConnection& db, const std::string& sql) {
  auto statement = must(db.prepare(sql));
  return must(statement.query_all({}, [](const sqlite::Row& row) -> store::Result<std::string> {
    std::string out;
    for (int i = 0; i < row.column_count(); ++i) {
      if (i) out += '|';
      if (row.is_null(i)) {
        out += "NULL";
        continue;
      }
      auto text = row.optional_text(i);
      if (text.ok()) {
        out += **text;
      } else {
        auto number = row.int64(i);
        out += number.ok() ? std::to_string(*number) : std::to_string(*row.real(i));
      }
    }
    return out;
  }));
}

inline std::string one(ResearchDbConnection& db, const std::string& sql) {
  auto all = rows(db, sql);
  EXPECT_EQ(all.size(), 1u) << sql;
  return all.empty() ? std::string() : all[0];
}

// Parsed into a key-sorted value, so comparisons ignore member order.
inline nlohmann::json one_json(ResearchDbConnection& db, const std::string& sql) {
  return nlohmann::json::parse(one(db, sql));
}

class ResearchDbTest : public ::testing::Test {
 protected:
  void SetUp() override { db_.emplace(must(open_database(dir_ / "db.sqlite"))); }
  ResearchDbConnection& db() { return *db_; }

  // The mutation engine's frame for a stepped mutation: begin, empty the journal,
  // tracking on, run, tracking off, capture, commit.
  template <typename F>
  Result<void> tracked(std::string_view step, F&& body, std::optional<std::string> agent = std::nullopt,
                       int64_t time = 1000) {
    TRY_ASSIGN(sqlite::Transaction tx, db().transaction());
    TRY_VOID(clear_journal(db()));
    TRY_VOID(set_tracking_enabled(db(), 1));
    TRY_VOID(body(db()));
    TRY_VOID(db().execute("UPDATE tracking SET enabled = 0"));
    TRY_VOID(capture_journal_operation(db(), step, agent, time));
    return tx.commit();
  }
  Result<void> tracked_sql(std::string_view step, const std::string& sql, int64_t time = 1000) {
    return tracked(step, [&](ResearchDbConnection& c) { return c.execute_batch(sql); }, std::nullopt, time);
  }
  // One row's document with its stored member order.
  Json one_json_ordered(const std::string& sql) { return Json::parse(one(db(), sql)); }
  std::vector<Json> operations() {
    std::vector<Json> out;
    for (const auto& text : rows(db(), "SELECT doc FROM operations ORDER BY rowid")) out.push_back(Json::parse(text));
    return out;
  }

  store::testing::TempDir dir_;
  std::optional<ResearchDbConnection> db_;
};

}  // namespace store::localdb::testing
