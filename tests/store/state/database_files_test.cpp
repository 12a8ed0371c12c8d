// Whole research databases: create, trash, restore, purge, folder purge.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/registry/folders.h"
#include "store/state/state_fixture.h"

namespace {

using store::Result;
using store::StoreError;
using store::sqlite::Connection;
using store::testing::query_value;
using store::testing::StateTest;
namespace state_ns = store::state;

class DatabaseFiles : public StateTest {
 protected:
  // On failure the test is marked failed but goes on with a default entry, so later checks may
  // fail as a consequence.
  store::registry::DatabaseEntry create(const std::string& name = "Research") {
    auto entry = state_ns::create_database(state(), name, "org-1");
    EXPECT_TRUE(entry.ok()) << entry.error().message;
    return entry.ok() ? *entry : store::registry::DatabaseEntry{};
  }
  // The -wal and -shm files are checked only for absence. SQLite keeps them beside the database
  // just while it needs them, so a present database may or may not have them.
  void expect_files(const std::string& id, bool present) {
    auto path = state().database_path(id);
    EXPECT_EQ(exists(path), present) << path;
    if (!present) {
      EXPECT_FALSE(exists(path.string() + "-wal"));
      EXPECT_FALSE(exists(path.string() + "-shm"));
    }
  }
  // The callback must return a Result, so true is only a filler; expect_sound records its own
  // failures. The ASSERT ends this helper, not the calling test.
  void expect_database_sound(const std::string& id) {
    ASSERT_TRUE(state().with_database(id, [](Connection& db) -> Result<bool> {
      store::testing::expect_sound(db);
      return true;
    }).ok());
  }
};

TEST_F(DatabaseFiles, CreateRegistersAtTheRootWithItsFirstDocuments) {
  auto entry = create("  Untrimmed ");
  EXPECT_EQ(entry.id.size(), 32u);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(entry.id.rfind("l0c", 0), 0u);
  EXPECT_EQ(entry.name, "  Untrimmed ");
  EXPECT_EQ(entry.counts, store::registry::DatabaseCounts{});
  EXPECT_EQ(entry.created_at, entry.updated_at);
  EXPECT_EQ(entry.parent, std::nullopt);
  // The entry returned by create must equal the one read back from the registry, field for field.
  EXPECT_EQ(databases(), std::vector<store::registry::DatabaseEntry>{entry});
  expect_files(entry.id, true);
  // The callback returns the three documents in the order of the queries, which the indexes 0 to 2
  // below rely on. A table with no row or more than one becomes an error naming its query, so a
  // doubled first page or event is caught too.
  auto docs = state().with_database(entry.id, [](Connection& db) -> Result<std::vector<std::string>> {
    std::vector<std::string> out;
    for (const char* sql : {"SELECT doc FROM databases", "SELECT doc FROM pages", "SELECT doc FROM events"}) {
      auto stmt = db.prepare(sql);
      TRY_ASSIGN(auto rows, stmt->query_all({}, [](const store::sqlite::Row& r) { return r.text(0); }));
      if (rows.size() != 1) return base::Err(StoreError::io(std::string("not one row: ") + sql));
      out.push_back(rows[0]);
    }
    return out;
  });
  ASSERT_TRUE(docs.ok()) << docs.error().message;
  auto database = nlohmann::json::parse((*docs)[0]);
  auto page = nlohmann::json::parse((*docs)[1]);
  auto event = nlohmann::json::parse((*docs)[2]);
  EXPECT_EQ(database["_id"], entry.id);
  EXPECT_EQ(database["org"], "org-1");
  // Comparing dumped text is stable because nlohmann::json sorts object keys by default. The text
  // also pins that no further keys are present.
  EXPECT_EQ(database["metadata"].dump(),
            R"({"counts":{"paper":0,"patent":0,"product":0,"standard":0},"export_versions":{"paper":0,"patent":0,"standard":0},"local":true})");
  EXPECT_EQ(database["access"].dump(), R"([{"group":"org","permission":"full-access"}])");
  EXPECT_EQ(page["name"], "Patents");
  EXPECT_EQ(page["type"], "table");
  EXPECT_EQ(page["order"], 1024);
  EXPECT_EQ(page["settings"]["object"], "patent");
  EXPECT_EQ(page["settings"]["columns"].dump(), R"([{"id":"title"},{"id":"status"},{"id":"claims"}])");
  // Page and database must carry the same timestamp, so one clock reading has to serve both.
  EXPECT_EQ(page["_creationTime"], database["_creationTime"]);
  EXPECT_EQ(page["updated_at"], database["_creationTime"]);
  EXPECT_EQ(event["action"], "create_database");
  EXPECT_EQ(event["resource_id"], entry.id);
  expect_database_sound(entry.id);
}

TEST_F(DatabaseFiles, AFailedCreateLeavesNoFilesAndNoRegistryRow) {
  // Takes the regular steps and replaces just the event write, so the failure comes from that step
  // while the others stay real.
  state_ns::ResearchDatabaseSeam seam = state_ns::research_database_seam();
  seam.write_creation_event = [](Connection&, std::string_view, std::string_view, int64_t) -> Result<void> {
    return base::Err(StoreError::sqlite("injected"));
  };
  // The state has to be built anew because the seam is handed over at construction.
  state_ = state_ns::new_store_state(dir_ / "store", seam);
  auto failed = state_ns::create_database(state(), "Research", "org");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), StoreError::sqlite("injected"));
  EXPECT_TRUE(databases().empty());
  // The prefix also admits the registry's own -wal and -shm files. Anything else in the folder
  // would be a remnant of the failed create.
  for (const auto& file : std::filesystem::directory_iterator(state().local_dir())) {
    EXPECT_EQ(file.path().filename().string().rfind("registry.sqlite", 0), 0u) << file.path();
  }
}

TEST_F(DatabaseFiles, TrashRestoreAndPurgeWithFences) {
  auto entry = create();
  // The stamp is the time of trashing and serves as the fence: a purge given a stamp goes ahead
  // only if the database still carries exactly that one.
  int64_t stamp = *state_ns::trash_database(state(), entry.id);
  // Trashing again keeps the first stamp, so a fence handed out earlier stays valid.
  EXPECT_EQ(*state_ns::trash_database(state(), entry.id), stamp);
  // False does not mean that nothing was restored: the next line finds the deletion mark cleared.
  EXPECT_FALSE(*state_ns::restore_database(state(), entry.id));
  EXPECT_EQ(databases()[0].deleted_at, std::nullopt);
  // A live database does not match any fence.
  EXPECT_FALSE(*state_ns::purge_database(state(), entry.id, stamp));
  stamp = *state_ns::trash_database(state(), entry.id);
  // A stamp that is off by one is refused, and both the files and their content must be untouched
  // afterwards.
  EXPECT_FALSE(*state_ns::purge_database(state(), entry.id, stamp + 1));
  expect_files(entry.id, true);
  expect_database_sound(entry.id);

  touch(state().media_blob_path(entry.id) / "a.pdf");
  // Set before the purge so that the folders made below belong to this state. They are named by
  // the id alone or with a suffix, and "other" is there to show that unrelated folders stay.
  state().set_columnar_root(dir_ / "columnar");
  for (const char* suffix : {"", "_paper", "_standard"}) touch(dir_ / "columnar" / (entry.id + suffix) / "f");
  touch(dir_ / "columnar" / "other" / "f");
  EXPECT_TRUE(*state_ns::purge_database(state(), entry.id, stamp));
  expect_files(entry.id, false);
  EXPECT_FALSE(exists(state().media_blob_path(entry.id)));
  for (const char* suffix : {"", "_paper", "_standard"}) EXPECT_FALSE(exists(dir_ / "columnar" / (entry.id + suffix)));
  EXPECT_TRUE(exists(dir_ / "columnar" / "other" / "f"));
  EXPECT_TRUE(databases().empty());
  // Once purged, the id is unknown, and asking for it must not create a new file.
  EXPECT_EQ(state().with_database(entry.id, [](Connection&) -> Result<bool> { return true; }).error(),
            StoreError::io("unknown local database: " + entry.id));
}

TEST_F(DatabaseFiles, PurgeWithoutFenceTakesLiveDatabasesAndLeftovers) {
  auto entry = create();
  // Without a fence the deletion mark is not consulted, so a database that was never trashed goes
  // as well.
  EXPECT_TRUE(*state_ns::purge_database(state(), entry.id, std::nullopt));
  expect_files(entry.id, false);
  // An id the registry never held: its leftovers go, and only with no fence.
  touch(state().database_path("leftover"));
  touch(state().database_path("leftover").string() + "-wal");
  // With no registry row there is no stamp that 5 could match, so the files stay.
  EXPECT_FALSE(*state_ns::purge_database(state(), "leftover", 5));
  EXPECT_TRUE(exists(state().database_path("leftover")));
  EXPECT_TRUE(*state_ns::purge_database(state(), "leftover", std::nullopt));
  expect_files("leftover", false);
  // The id becomes part of file paths, so one that would lead out of the folder is refused before
  // anything is deleted.
  EXPECT_EQ(state_ns::purge_database(state(), "../x", std::nullopt).error(),
            StoreError::io("invalid path segment: ../x"));
}

TEST_F(DatabaseFiles, FolderPurgeDeletesWhatWasTrashedTogether) {
  auto a = *state().with_registry([](Connection& r) { return store::registry::insert_folder(r, "A", std::nullopt); });
  auto inside = create("inside");
  auto alone = create("alone");
  for (const auto& id : {inside.id, alone.id}) {
    ASSERT_TRUE(state().with_registry([&](Connection& r) {
      return store::registry::move_registry_database(r, id, a.id);
    }).ok());
  }
  // This database is trashed on its own first and so keeps a stamp different from the folder's.
  int64_t own_stamp = *state_ns::trash_database(state(), alone.id);
  auto folder_stamp = *state().with_registry([&](Connection& r) {
    // Adding 10 keeps the two stamps apart even if the clock has not moved between the calls.
    return store::registry::trash_folder(r, a.id, own_stamp + 10);
  });
  // A wrong fence is not an error: the list of purged ids is simply empty.
  EXPECT_EQ(*state_ns::purge_folder(state(), a.id, folder_stamp + 1), std::vector<std::string>{});
  // Only "inside" took the folder's stamp, so only its id is returned. "alone" sits in the same
  // folder but carries the earlier stamp and is spared.
  EXPECT_EQ(*state_ns::purge_folder(state(), a.id, folder_stamp), std::vector<std::string>{inside.id});
  expect_files(inside.id, false);
  expect_files(alone.id, true);
  auto left = databases();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].id, alone.id);
  EXPECT_EQ(left[0].parent, std::nullopt);  // rescued to the root, still trashed
  EXPECT_EQ(left[0].deleted_at, own_stamp);
  // The folder itself is gone, which is why the spared database needs a new parent.
  EXPECT_TRUE(state().with_registry([](Connection& r) { return store::registry::list_folders(r); })->empty());
  expect_database_sound(alone.id);
}

}  // namespace
