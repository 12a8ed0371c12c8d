// Start-up passes: the corpus folder and stale column caches.
#include <gtest/gtest.h>

#include "store/state/state_fixture.h"

namespace {

using store::sqlite::Connection;
using store::testing::StateTest;
namespace state_ns = store::state;

TEST_F(StateTest, StartRemovesTheCorpusFolderOnly) {
  touch(state().root() / "blobs" / "corpus" / "x" / "y.json");
  touch(state().patents_blob_dir() / "EP1.json");
  state_ = state_ns::new_store_state(dir_ / "store");
  EXPECT_FALSE(exists(state().root() / "blobs" / "corpus"));
  EXPECT_TRUE(exists(state().patents_blob_dir() / "EP1.json"));
}

TEST_F(StateTest, StartRemovesTheFilesOfUnfinishedImportsOnly) {
  const auto local = state().local_dir();
  for (const char* name : {"l0ca.sqlite.importing", "l0ca.sqlite.importing-wal", "l0ca.sqlite.importing-shm",
                           "l0cb.sqlite.importing-journal", "l0cc.sqlite", "l0cc.sqlite-wal", "l0cd.importing.sqlite"}) {
    touch(local / name);
  }
  state_ = state_ns::new_store_state(dir_ / "store");
  for (const char* gone : {"l0ca.sqlite.importing", "l0ca.sqlite.importing-wal", "l0ca.sqlite.importing-shm",
                           "l0cb.sqlite.importing-journal"}) {
    EXPECT_FALSE(exists(local / gone)) << gone;
  }
  for (const char* kept : {"l0cc.sqlite", "l0cc.sqlite-wal", "l0cd.importing.sqlite"}) {
    EXPECT_TRUE(exists(local / kept)) << kept;
  }
}

TEST_F(StateTest, OnlyPatentCachesOfFilesBelowVersionElevenGo) {
  auto old_db = *state_ns::create_database(state(), "old", "o");
  auto new_db = *state_ns::create_database(state(), "new", "o");
  auto gone = *state_ns::create_database(state(), "gone", "o");
  auto set_version = [&](const std::string& id, int v) {
    ASSERT_TRUE(state().with_database(id, [&](Connection& db) {
      return db.execute_batch("PRAGMA user_version=" + std::to_string(v));
    }).ok());
  };
  set_version(old_db.id, 10);
  set_version(new_db.id, 11);
  auto columnar = dir_ / "columnar";
  for (const auto& id : {old_db.id, new_db.id, gone.id}) {
    for (const char* suffix : {"", "_paper", "_standard"}) touch(columnar / (id + suffix) / "f");
  }
  auto gone_path = state().database_path(gone.id);
  state_.reset();
  ASSERT_TRUE(state_ns::remove_database_files(gone_path).ok());

  state_ = state_ns::reset_stale_columnar_caches(state_ns::new_store_state(dir_ / "store"), columnar);
  EXPECT_EQ(state().columnar_root(), columnar);
  EXPECT_FALSE(exists(columnar / old_db.id));
  EXPECT_TRUE(exists(columnar / (old_db.id + "_paper")));
  EXPECT_TRUE(exists(columnar / (old_db.id + "_standard")));
  EXPECT_TRUE(exists(columnar / new_db.id));
  EXPECT_TRUE(exists(columnar / gone.id));
  EXPECT_FALSE(exists(gone_path));  // looked at, never created
  auto look = Connection::open(state().database_path(old_db.id), Connection::Mode::ReadOnly);
  ASSERT_TRUE(look.ok());
  EXPECT_EQ(*store::schema::user_version(*look), 10);  // left to its first real use
}

}  // namespace
