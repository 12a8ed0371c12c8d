// An open registry in a temporary folder, checked for soundness after each test.
#pragma once

#include <gtest/gtest.h>

#include "store/registry/databases.h"
#include "store/registry/folders.h"
#include "store/registry/listings.h"
#include "store/registry/registry_migrations.h"
#include "store/registry/tags.h"
#include "store/sqlite/schema_open.h"
#include "store/support/sound.h"
#include "store/support/temp_dir.h"

namespace store::testing {

// Each test gets its own registry file with all migrations applied. The helpers build folders and
// databases through the registry functions, but read stamps and parents with direct SQL, so a
// wrong listing can't hide a wrong row.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = schema::open(dir_ / "local" / "registry.sqlite", registry::REGISTRY_MIGRATIONS);
    // A fatal failure in SetUp makes GoogleTest skip the test body.
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    db_.emplace(std::move(opened).value());
  }
  void TearDown() override { expect_sound(*db_); }
  sqlite::Connection& db() { return *db_; }

  // Returns the id that insert_folder produced; tests must use it, since they can't choose one. On
  // failure the test is marked as failed and goes on with an empty id.
  std::string folder(const std::string& name, std::optional<std::string> parent = std::nullopt) {
    auto f = registry::insert_folder(db(), name, parent);
    EXPECT_TRUE(f.ok()) << f.error().message;
    return f.ok() ? f->id : "";
  }
  void database(const std::string& id, std::optional<std::string> parent = std::nullopt,
                int64_t created = 1) {
    registry::DatabaseEntry e;
    e.id = id;
    e.name = "db " + id;
    e.created_at = e.updated_at = created;
    ASSERT_TRUE(registry::insert_registry_database(db(), e).ok());
    // The parent is set by a second call, so it passes the same target check as a user's move: a
    // trashed or missing folder fails here.
    if (parent) {
      ASSERT_TRUE(registry::move_registry_database(db(), id, parent).ok());
    }
  }
  // An empty result means live. The row must exist, because query_row gives an error and not a
  // null when nothing matches.
  std::optional<int64_t> folder_stamp(const std::string& id) {
    auto stmt = db().prepare("SELECT deletedAt FROM folders WHERE id = ?1");
    return *stmt->query_row({id}, [](const sqlite::Row& r) { return r.optional_int64(0); });
  }
  std::optional<int64_t> database_stamp(const std::string& id) {
    auto stmt = db().prepare("SELECT deletedAt FROM databases WHERE id = ?1");
    return *stmt->query_row({id}, [](const sqlite::Row& r) { return r.optional_int64(0); });
  }
  // An empty result means that the folder is at the root; the row must exist here too.
  std::optional<std::string> folder_parent(const std::string& id) {
    auto stmt = db().prepare("SELECT parent FROM folders WHERE id = ?1");
    return *stmt->query_row({id}, [](const sqlite::Row& r) { return r.optional_text(0); });
  }
  std::optional<std::string> database_parent(const std::string& id) {
    auto stmt = db().prepare("SELECT parent FROM databases WHERE id = ?1");
    return *stmt->query_row({id}, [](const sqlite::Row& r) { return r.optional_text(0); });
  }

  // Declared before the connection so that it is destroyed after it: the database is closed before
  // the folder object that holds its file goes away.
  TempDir dir_;
  std::optional<sqlite::Connection> db_;
};

}  // namespace store::testing
