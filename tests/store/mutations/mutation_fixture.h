// Fixture of the mutation tests: a research database with its own document and its
// registry row, the dispatcher called as local_mutate calls it, and small readers.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "store/localdb/open_database.h"
#include "store/mutations/run_mutation.h"
#include "store/registry/databases.h"
#include "store/registry/registry_migrations.h"
#include "store/sqlite/schema_open.h"
#include "store/support/temp_dir.h"

namespace store::localdb::testing {

// Gives each test a research database and a registry in a temporary directory, both holding the
// same database id, and runs mutations on the pair. Calls go through mutate; ok and fails wrap it
// and report the opposite outcome as a test failure. State is then checked with plain SQL: rows
// reads the first column as text, and the other readers build on it. SetUp has to succeed before
// db() or registry() is used, because both dereference an optional that it fills.
inline constexpr const char* kDb = "db1";

// Options of one call, which mutate hands on as MutationOptions. With step left empty the change
// is not journaled, so it gets no undo operation.
struct Step {
  std::optional<std::string> step;
  std::optional<std::string> agent;
  bool silent = false;
};
inline Step in_step(std::string step, std::optional<std::string> agent = std::nullopt, bool silent = false) {
  return Step{std::move(step), std::move(agent), silent};
}
// Suppresses the event and, having no step, leaves no undo operation either.
inline Step silently() { return Step{std::nullopt, std::nullopt, true}; }

class MutationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto research = open_database(dir_ / "local" / "db1.sqlite");
    ASSERT_TRUE(research.ok()) << research.error().message;
    db_.emplace(std::move(research).value());
    auto registry = schema::open(dir_ / "local" / "registry.sqlite", registry::REGISTRY_MIGRATIONS);
    ASSERT_TRUE(registry.ok()) << registry.error().message;
    registry_.emplace(std::move(registry).value());
    registry::DatabaseEntry entry;
    entry.id = kDb;
    entry.name = "Research";
    // A low fixed time lets tests tell a refreshed registry row from an untouched one.
    entry.created_at = entry.updated_at = 1;
    ASSERT_TRUE(registry::insert_registry_database(*registry_, entry).ok());
    // Repeats the id and name of the registry row, with zero counts, so both sides start in
    // agreement.
    Json doc = {{"_id", kDb},
                {"_creationTime", 1},
                {"name", "Research"},
                {"org", "org1"},
                {"metadata", {{"counts", {{"patent", 0}, {"product", 0}, {"paper", 0}, {"standard", 0}}}}}};
    ASSERT_TRUE(db_->execute("INSERT INTO databases (id, doc) VALUES (?1, ?2)", {kDb, doc.dump()}).ok());
  }

  ResearchDbConnection& db() { return *db_; }
  sqlite::Connection& registry() { return *registry_; }

  Result<Json> mutate(std::string_view name, const Json& args, const Step& options = {}) {
    return run_mutation(db(), registry(), kDb, name, args, MutationOptions{options.step, options.agent, options.silent});
  }
  // The result of a mutation that must succeed.
  Json ok(std::string_view name, const Json& args, const Step& options = {}) {
    auto result = mutate(name, args, options);
    EXPECT_TRUE(result.ok()) << name << ": " << (result.ok() ? "" : result.error().message);
    // After a failure the test runs on with a null value; calling get<std::string>() on it then
    // throws.
    return result.ok() ? std::move(result).value() : Json();
  }
  // The message of a mutation that must fail.
  std::string fails(std::string_view name, const Json& args, const Step& options = {}) {
    auto result = mutate(name, args, options);
    EXPECT_FALSE(result.ok()) << name << " succeeded: " << (result.ok() ? result->dump() : "");
    return result.ok() ? std::string() : result.error().message;
  }

  // Column 0 of every row as text; NULL as "NULL", numbers in decimal.
  std::vector<std::string> rows(ResearchDbConnection& connection, const std::string& sql) {
    auto statement = connection.prepare(sql);
    EXPECT_TRUE(statement.ok()) << sql;
    std::vector<std::string> out;
    // NULL is tested first, then text, integer and real are tried in turn, and the first reader
    // that succeeds decides the form.
    auto done = statement->for_each({}, [&](const sqlite::Row& row) -> Result<void> {
      if (row.is_null(0)) {
        out.push_back("NULL");
      } else if (auto text = row.text(0); text.ok()) {
        out.push_back(*text);
      } else if (auto number = row.int64(0); number.ok()) {
        out.push_back(std::to_string(*number));
      } else {
        out.push_back(std::to_string(*row.real(0)));
      }
      return base::Ok();
    });
    EXPECT_TRUE(done.ok()) << sql;
    return out;
  }
  std::vector<std::string> rows(const std::string& sql) { return rows(db(), sql); }
  std::string one(const std::string& sql) {
    auto all = rows(sql);
    // A wrong number of rows fails the test but does not stop it: the first row, or an empty
    // string, is still returned.
    EXPECT_EQ(all.size(), 1u) << sql;
    return all.empty() ? std::string() : all[0];
  }
  // The query must yield one number; an empty result or "NULL" makes stoll throw.
  int64_t count(const std::string& sql) { return std::stoll(one(sql)); }
  // A stored document (members in stored, sorted order); null when the row is missing.
  Json doc(const std::string& table, const std::string& id) {
    // VALUES is an SQL keyword, so the table of that name has to be quoted.
    std::string sql_table = table == "values" ? "\"values\"" : table;
    auto found = rows("SELECT doc FROM " + sql_table + " WHERE id = '" + id + "'");
    return found.empty() ? Json() : Json::parse(found[0]);
  }
  std::vector<Json> operations() {
    std::vector<Json> out;
    // Ordered by rowid, which follows insertion here, so tests can pick the newest operation by
    // its position at the end.
    for (const auto& text : rows("SELECT doc FROM operations ORDER BY rowid")) out.push_back(Json::parse(text));
    return out;
  }
  std::vector<Json> trash_operations() {
    std::vector<Json> out;
    for (auto& op : operations())
      if (op.contains("trash")) out.push_back(std::move(op));
    return out;
  }

  // Declared before the connections and so destroyed after them: both databases are closed while
  // the directory object still exists.
  store::testing::TempDir dir_;
  std::optional<ResearchDbConnection> db_;
  std::optional<sqlite::Connection> registry_;
};

}  // namespace store::localdb::testing
