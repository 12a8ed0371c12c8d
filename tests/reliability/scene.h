// A research database with its registry in a fresh folder, and the mutation
// dispatcher called the way local_mutate calls it.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "store/localdb/open_database.h"
#include "store/mutations/run_mutation.h"
#include "store/registry/databases.h"
#include "store/registry/registry_migrations.h"
#include "store/sqlite/schema_open.h"
#include "store/support/temp_dir.h"

namespace reliability {

using store::localdb::Json;

// Sets up two SQLite files, a research database and the registry that lists it, and runs mutations
// against the pair. The constructor opens both and writes the matching first rows, so a test
// checks ready() before anything else: the accessors and the mutation calls dereference the
// connections unchecked. Tests then change data through mutate() or ok(), and compare
// registry_counts() with live_counts() or with an earlier reading. Both give the same text format,
// so plain string equality is enough.
class Scene {
 public:
  static constexpr const char* kDb = "db1";

  // A constructor cannot stop the test, so a failed open records a failure and returns early. The
  // connection that did not open stays empty, and ready() is then false.
  Scene() {
    auto research = store::localdb::open_database(dir_ / "local" / "db1.sqlite");
    if (!research.ok()) {
      ADD_FAILURE() << research.error().message;
      return;
    }
    db_.emplace(std::move(research).value());
    auto registry = store::schema::open(dir_ / "local" / "registry.sqlite", store::registry::REGISTRY_MIGRATIONS);
    if (!registry.ok()) {
      ADD_FAILURE() << registry.error().message;
      return;
    }
    registry_.emplace(std::move(registry).value());
    store::registry::DatabaseEntry entry;
    entry.id = kDb;
    entry.name = "Research";
    entry.created_at = entry.updated_at = 1;
    EXPECT_TRUE(store::registry::insert_registry_database(*registry_, entry).ok());
    // The database's own record carries the same id and name as the registry entry, with counts at
    // zero to agree with the still empty tables.
    Json doc = {{"_id", kDb},
                {"_creationTime", 1},
                {"name", "Research"},
                {"org", "org1"},
                {"metadata", {{"counts", {{"patent", 0}, {"product", 0}, {"paper", 0}, {"standard", 0}}}}}};
    EXPECT_TRUE(db_->execute("INSERT INTO databases (id, doc) VALUES (?1, ?2)", {kDb, doc.dump()}).ok());
  }

  bool ready() const { return db_ && registry_; }
  store::localdb::ResearchDbConnection& db() { return *db_; }
  store::sqlite::Connection& registry() { return *registry_; }

  // Returns the result as it is, for calls that may rightly be refused. Without a step the option
  // is left unset; the undo test names one per mutation and later undoes by that name.
  store::Result<Json> mutate(std::string_view name, const Json& args, std::optional<std::string> step = {}) {
    return store::localdb::run_mutation(*db_, *registry_, kDb, name, args,
                                        store::localdb::MutationOptions{std::move(step), std::nullopt, false});
  }
  // For calls that must succeed. A refusal is recorded as a failure but does not end the test, and
  // the caller gets a null Json.
  Json ok(std::string_view name, const Json& args, std::optional<std::string> step = {}) {
    auto result = mutate(name, args, std::move(step));
    EXPECT_TRUE(result.ok()) << name << ": " << (result.ok() ? "" : result.error().message);
    return result.ok() ? std::move(result).value() : Json();
  }

  // The registry's counts of the database, "patents/products/papers/standards".
  std::string registry_counts() {
    // Joined in SQL into one text: two patents and one product read "2/1/0/0".
    auto statement = registry_->prepare(
        "SELECT numPatents || '/' || numProducts || '/' || numPapers || '/' || numStandards FROM databases WHERE id = ?1");
    if (!statement.ok()) return "?";
    auto text = statement->query_row({std::string(kDb)}, [](const store::sqlite::Row& row) { return row.text(0); });
    // A failed query gives "?", which no real count text can equal.
    return text.ok() ? *text : "?";
  }
  // The same counts taken from the research database's live rows.
  std::string live_counts() {
    // Products are tested through the JSON document, the other tables through a deletedAt column.
    // The ->> operator gives SQL NULL both for an absent key and for a JSON null, so either counts
    // as live.
    auto statement = db_->prepare(
        "SELECT (SELECT COUNT(*) FROM patents WHERE deletedAt IS NULL) || '/' ||\n"
        "  (SELECT COUNT(*) FROM products WHERE doc ->> '$.deletedAt' IS NULL) || '/' ||\n"
        "  (SELECT COUNT(*) FROM papers WHERE deletedAt IS NULL) || '/' ||\n"
        "  (SELECT COUNT(*) FROM standards WHERE deletedAt IS NULL)");
    if (!statement.ok()) return "?";
    auto text = statement->query_row({}, [](const store::sqlite::Row& row) { return row.text(0); });
    return text.ok() ? *text : "?";
  }
  // Gives "ok" for a sound database. Otherwise it is a problem SQLite reports, or the error
  // message if the check could not run, so a failed comparison shows the cause.
  std::string integrity() {
    auto statement = db_->prepare("PRAGMA integrity_check");
    if (!statement.ok()) return statement.error().message;
    auto text = statement->query_row({}, [](const store::sqlite::Row& row) { return row.text(0); });
    return text.ok() ? *text : text.error().message;
  }

 private:
  // Declared before the connections so that it is destroyed after them: both databases are closed
  // before the folder object goes.
  store::testing::TempDir dir_;
  std::optional<store::localdb::ResearchDbConnection> db_;
  std::optional<store::sqlite::Connection> registry_;
};

}  // namespace reliability
