// Registry schema, its upgrade, and the JSON shapes of the listings.
#include <gtest/gtest.h>

#include <span>

#include "store/registry/entries_json.h"
#include "store/registry/registry_fixture.h"

namespace {

using store::testing::query_value;
using store::testing::RegistryTest;
namespace registry = store::registry;

// The version is the number of migrations applied, so adding one means changing the 4 here and in
// the upgrade tests below.
TEST_F(RegistryTest, IsAtVersionFourAndListsNothingWhenEmpty) {
  EXPECT_EQ(query_value<int64_t>(db(), "PRAGMA user_version"), 4);
  EXPECT_TRUE(registry::list_databases(db())->empty());
  EXPECT_TRUE(registry::list_folders(db())->empty());
  EXPECT_TRUE(registry::list_tags(db())->empty());
}

// Compares whole dumps, so key order is part of the contract. The two databases complement each
// other: "new" has a parent and no deletedAt, "old" has a deletedAt and no parent, and the member
// without a value must be missing rather than null.
TEST_F(RegistryTest, ListingsHaveTheirKeyOrdersAndLeaveAbsentMembersOut) {
  std::string f = folder("Folder");
  database("old", std::nullopt, 100);
  database("new", f, 200);
  // Set by direct SQL to give values other than the defaults; numPatents must come out as "patent"
  // within counts.
  ASSERT_TRUE(db().execute("UPDATE databases SET pinned = 1, numPatents = 3 WHERE id = 'new'").ok());
  ASSERT_TRUE(registry::trash_registry_database(db(), "old", 555).ok());
  auto tag = registry::insert_tag(db(), "Red", "#f00");
  ASSERT_TRUE(tag.ok());
  auto lonely = registry::insert_tag(db(), "Unused", "blue");
  ASSERT_TRUE(registry::set_database_tags(db(), "new", {tag->id}).ok());

  auto dbs = registry::serialize_list(*registry::list_databases(db()), registry::serialize_database_entry);
  ASSERT_EQ(dbs.size(), 2u);
  const std::string f_json = "\"" + f + "\"";
  // updatedAt is taken from the output itself, so for this row just its place among the keys is
  // tested, not its value.
  EXPECT_EQ(dbs[0].dump(), R"({"id":"new","name":"db new","pinned":true,"counts":{"patent":3,"product":0,"paper":0,"standard":0},"createdAt":200,"updatedAt":)" +
                               std::to_string(dbs[0]["updatedAt"].get<int64_t>()) + R"(,"parent":)" + f_json + "}");
  // The update time is still 100 after the trash at 555: trashing doesn't count as an update.
  EXPECT_EQ(dbs[1].dump(), R"({"id":"old","name":"db old","pinned":false,"counts":{"patent":0,"product":0,"paper":0,"standard":0},"createdAt":100,"updatedAt":100,"deletedAt":555})");

  auto folders = registry::serialize_list(*registry::list_folders(db()), registry::serialize_folder_entry);
  ASSERT_EQ(folders.size(), 1u);
  std::vector<std::string> keys;
  for (auto& [k, v] : folders[0].items()) keys.push_back(k);
  // A live folder at the root shows neither parent nor deletedAt.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "createdAt", "updatedAt"}));

  auto tags = registry::serialize_list(*registry::list_tags(db()), registry::serialize_tag_entry);
  ASSERT_EQ(tags.size(), 2u);
  keys.clear();
  for (auto& [k, v] : tags[0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "color", "databases", "createdAt", "updatedAt"}));
  // The tags are matched by id, so the test doesn't depend on the order in which they are listed.
  for (const auto& t : tags) {
    if (t["id"] == tag->id) {
      EXPECT_EQ(t["databases"].dump(), R"(["new"])");
    }
    if (t["id"] == lonely->id) {
      // Unlike an absent parent, an empty list of databases is written out, as "[]".
      EXPECT_EQ(t["databases"].dump(), "[]");
    }
  }
}

// Builds a file with the first two migrations, puts rows in it, and opens it again with the full
// list. Old rows must survive and get usable values in the columns that came later.
TEST(RegistryUpgrade, VersionTwoFileGainsCountsAndLiveMarks) {
  store::testing::TempDir dir;
  auto path = dir / "registry.sqlite";
  {
    // The inner block closes this connection before the file is opened again below.
    auto v2 = store::schema::open(path, std::span(registry::REGISTRY_MIGRATIONS).first(2));
    ASSERT_TRUE(v2.ok());
    ASSERT_TRUE(v2->execute_batch("INSERT INTO folders (id, name, created_at, updated_at) VALUES ('f', 'F', 1, 1);"
                                  "INSERT INTO databases (id, name, parent, created_at, updated_at) "
                                  "VALUES ('d', 'D', 'f', 2, 2);")
                    .ok());
  }
  // The file is at version 2, so this open has migrations three and four left to run.
  auto db = store::schema::open(path, registry::REGISTRY_MIGRATIONS);
  ASSERT_TRUE(db.ok());
  EXPECT_EQ(query_value<int64_t>(*db, "PRAGMA user_version"), 4);
  auto list = registry::list_databases(*db);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].counts, registry::DatabaseCounts{});
  // An upgraded row has no stamp and so counts as live; any other default would put old data in
  // the trash.
  EXPECT_EQ((*list)[0].deleted_at, std::nullopt);
  EXPECT_EQ((*registry::list_folders(*db))[0].deleted_at, std::nullopt);
  store::testing::expect_sound(*db);
}

// Each migration must take effect whole or not at all. One and two are kept as done, three fails
// halfway, and the next open with the proper list continues from version 2.
TEST(RegistryUpgrade, InjectedFailureInMigrationThreeLeavesTwoAndTheNextOpenResumes) {
  store::testing::TempDir dir;
  auto path = dir / "registry.sqlite";
  // The first statement of the third entry is valid and the second names a table that doesn't
  // exist. The failure therefore comes after a real change, and there is something to roll back.
  // The other entries are the real ones.
  auto broken = std::array<std::string_view, 4>{registry::REGISTRY_MIGRATIONS[0], registry::REGISTRY_MIGRATIONS[1],
                                                "ALTER TABLE databases ADD COLUMN numPapers INTEGER NOT NULL DEFAULT 0;"
                                                "ALTER TABLE no_such_table ADD COLUMN x INTEGER;",
                                                registry::REGISTRY_MIGRATIONS[3]};
  ASSERT_FALSE(store::schema::open(path, broken).ok());
  {
    // Opening with just two migrations leaves nothing to run, which makes it a way to look at the
    // file as the failed open left it.
    auto v2 = store::schema::open(path, std::span(registry::REGISTRY_MIGRATIONS).first(2));
    ASSERT_TRUE(v2.ok());
    EXPECT_EQ(query_value<int64_t>(*v2, "PRAGMA user_version"), 2);
    // Nothing of the failed migration is left: its first column was rolled back.
    EXPECT_EQ(query_value<int64_t>(*v2, "SELECT COUNT(*) FROM pragma_table_info('databases') WHERE name = 'numPapers'"), 0);
  }
  // Shows that the failed attempt doesn't block the file: the missing steps run now and the
  // version reaches 4.
  auto db = store::schema::open(path, registry::REGISTRY_MIGRATIONS);
  ASSERT_TRUE(db.ok()) << db.error().message;
  EXPECT_EQ(query_value<int64_t>(*db, "PRAGMA user_version"), 4);
  store::testing::expect_sound(*db);
}

}  // namespace
