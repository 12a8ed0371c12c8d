// Registry database rows and tags.
#include <gtest/gtest.h>

#include "store/registry/registry_fixture.h"

namespace {

using store::StoreError;
using store::testing::query_value;
using store::testing::RegistryTest;
namespace registry = store::registry;

// Both calls report through their value. Trash returns the stamp in force, so the second call with
// 200 still yields 100, and restore returns true when the database had to be taken out of its
// folder and put at the root.
TEST_F(RegistryTest, DatabaseTrashRestoreAndMove) {
  std::string f = folder("F");
  database("d", f);
  EXPECT_EQ(*registry::trash_registry_database(db(), "d", 100), 100);
  EXPECT_EQ(*registry::trash_registry_database(db(), "d", 200), 100);
  // False covers two cases that the caller can't tell apart: the database was restored in place,
  // or it was live already and nothing was done.
  EXPECT_FALSE(*registry::restore_registry_database(db(), "d"));  // folder live: stays in it
  EXPECT_EQ(database_parent("d"), f);
  EXPECT_FALSE(*registry::restore_registry_database(db(), "d"));  // already live
  ASSERT_TRUE(registry::trash_registry_database(db(), "d", 300).ok());
  // With the folder trashed as well, the database has no live place to return to, so the restore
  // below clears its parent and reports true.
  ASSERT_TRUE(registry::trash_folder(db(), f, 400).ok());
  EXPECT_TRUE(*registry::restore_registry_database(db(), "d"));
  EXPECT_EQ(database_parent("d"), std::nullopt);
  EXPECT_EQ(registry::trash_registry_database(db(), "nope", 1).error(),
            StoreError::io("unknown local database: nope"));
  EXPECT_EQ(registry::restore_registry_database(db(), "nope").error(),
            StoreError::io("unknown local database: nope"));
  // The folder row still exists but is trashed since the stamp of 400, and a trashed folder is
  // refused as a target with the same error as an absent one.
  EXPECT_EQ(registry::move_registry_database(db(), "d", f).error(), StoreError::io("Target folder not found."));
  ASSERT_TRUE(registry::move_registry_database(db(), "nope", std::nullopt).ok());  // no row: no change
}

// Inserting an id that exists acts as an update of some columns. The entry leaves pinned, parent
// and deleted_at unset, and the row must keep its own values for them, so a re-insert can't unpin,
// move or restore a database.
TEST_F(RegistryTest, ReinsertRefreshesOnlyNameTimeAndCounts) {
  std::string f = folder("F");
  database("d", f, 10);
  ASSERT_TRUE(db().execute("UPDATE databases SET pinned = 1").ok());
  ASSERT_TRUE(registry::trash_registry_database(db(), "d", 77).ok());
  registry::DatabaseEntry e;
  e.id = "d";
  e.name = "renamed";
  // Four different numbers, so that two swapped count columns would show up in the comparison.
  e.counts = {1, 2, 3, 4};
  // Differs from the 10 stored at first; the row must still say 10 afterwards.
  e.created_at = 999;
  e.updated_at = 1000;
  ASSERT_TRUE(registry::insert_registry_database(db(), e).ok());
  auto row = (*registry::list_databases(db()))[0];
  EXPECT_EQ(row.name, "renamed");
  EXPECT_EQ(row.counts, (registry::DatabaseCounts{1, 2, 3, 4}));
  EXPECT_EQ(row.updated_at, 1000);
  EXPECT_EQ(row.created_at, 10);
  EXPECT_EQ(row.parent, f);
  EXPECT_TRUE(row.pinned);
  EXPECT_EQ(row.deleted_at, 77);
  // A new id takes the insert path, where the parent is used: an id without a folder row fails on
  // the foreign key.
  e.id = "orphan";
  e.parent = "no-folder";
  EXPECT_EQ(registry::insert_registry_database(db(), e).error(),
            StoreError::sqlite("FOREIGN KEY constraint failed"));
}

TEST_F(RegistryTest, TagsAndTheirLinks) {
  database("d1");
  database("d2");
  auto red = *registry::insert_tag(db(), "Red", "#f00");
  auto blue = *registry::insert_tag(db(), "Blue", "not a colour");
  ASSERT_TRUE(registry::set_database_tags(db(), "d1", {red.id, blue.id}).ok());
  ASSERT_TRUE(registry::set_database_tags(db(), "d2", {red.id}).ok());
  // A missing tag fails first and keeps the old links; so does a repeated one.
  EXPECT_EQ(registry::set_database_tags(db(), "d1", {red.id, "missing"}).error(), StoreError::io("Tag not found."));
  // Just the error kind is compared here, not the message text.
  EXPECT_EQ(registry::set_database_tags(db(), "d1", {red.id, red.id}).error().kind, StoreError::Kind::Sqlite);
  EXPECT_EQ(registry::set_database_tags(db(), "ghost", {red.id}).error(),
            StoreError::sqlite("FOREIGN KEY constraint failed"));
  // Three refused calls came before this count. Red and Blue are still linked to d1, so a failure
  // can't leave a half-replaced set behind.
  EXPECT_EQ(query_value<int64_t>(db(), "SELECT COUNT(*) FROM tag_databases WHERE database = 'd1'"), 2);
  // A failed call has to end its own transaction, or the next writes would join it and be lost or
  // kept with it.
  EXPECT_FALSE(db().in_transaction());

  // An absent value means "leave as it is", so an update with neither field succeeds on an
  // existing tag; the missing tag further down fails even with nothing to change.
  ASSERT_TRUE(registry::update_tag(db(), blue.id, std::nullopt, std::nullopt).ok());
  ASSERT_TRUE(registry::update_tag(db(), blue.id, std::string("Navy"), std::nullopt).ok());
  EXPECT_EQ(query_value<std::string>(db(), "SELECT name || '/' || color FROM tags WHERE name = 'Navy'"),
            "Navy/not a colour");
  EXPECT_EQ(registry::update_tag(db(), "missing", std::nullopt, std::nullopt).error(), StoreError::io("Tag not found."));

  // Deleting a tag takes its links along: Red was on d1 and d2, and afterwards the one listed tag
  // is Blue with d1.
  ASSERT_TRUE(registry::delete_tag(db(), red.id).ok());
  EXPECT_EQ(registry::delete_tag(db(), red.id).error(), StoreError::io("Tag not found."));
  auto tags = *registry::list_tags(db());
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].databases, std::vector<std::string>{"d1"});
  // Plain SQL goes around the registry functions, so it is the schema that must drop the links of
  // a deleted database row.
  ASSERT_TRUE(db().execute("DELETE FROM databases WHERE id = 'd1'").ok());
  EXPECT_TRUE((*registry::list_tags(db()))[0].databases.empty());
  // An empty list is valid input and leaves the database without tags.
  ASSERT_TRUE(registry::set_database_tags(db(), "d2", {}).ok());
  EXPECT_EQ(query_value<int64_t>(db(), "SELECT COUNT(*) FROM tag_databases"), 0);
}

}  // namespace
