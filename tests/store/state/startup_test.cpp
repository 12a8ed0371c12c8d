// Start-up passes: the corpus folder, leftovers of imports and exports, and stale
// column caches.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "store/bundle/scratch_folder.h"
#include "store/state/import_research_file.h"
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

// An export in another process, stopped midway until the test kills it: it holds a
// scratch folder with a table file in it, as a running export does.
struct ExportInAnotherProcess {
  pid_t pid = -1;
  std::filesystem::path folder;
  int resume = -1;  // the child waits while this stays open (it ends with the test)

  static ExportInAnotherProcess start(const std::filesystem::path& scratch) {
    int made[2], go[2];
    EXPECT_EQ(::pipe(made), 0);
    EXPECT_EQ(::pipe(go), 0);
    ExportInAnotherProcess run;
    run.pid = ::fork();
    if (run.pid == 0) {
      ::close(made[0]);
      ::close(go[1]);
      auto held = store::bundle::ScratchFolder::make(scratch);
      if (!held.ok()) ::_exit(1);
      std::ofstream(held->path() / "0.ndjson") << "{}\n";
      const std::string path = held->path().string() + "\n";
      if (::write(made[1], path.data(), path.size()) != static_cast<ssize_t>(path.size())) ::_exit(1);
      char byte;
      while (::read(go[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(made[1]);
    ::close(go[0]);
    run.resume = go[1];
    // The path comes once the folder is made and held.
    std::string path;
    char c;
    while (::read(made[0], &c, 1) == 1 && c != '\n') path.push_back(c);
    ::close(made[0]);
    run.folder = path;
    return run;
  }
  void kill() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(resume);
  }
};

// Start removes what killed exports left in the scratch folder and nothing else: not
// the folder of an export still running in another process or in this one, nor a name
// that is not a scratch folder's.
TEST_F(StateTest, StartRemovesOnlyTheScratchFoldersOfEndedExports) {
  const auto scratch = state_ns::export_scratch_dir(state());
  auto killed = ExportInAnotherProcess::start(scratch);
  auto running = ExportInAnotherProcess::start(scratch);
  ASSERT_FALSE(killed.folder.empty());
  ASSERT_FALSE(running.folder.empty());
  killed.kill();
  auto here = store::bundle::ScratchFolder::make(scratch);
  ASSERT_TRUE(here.ok()) << here.error().message;
  touch(scratch / "export-unlock" / "0.ndjson");  // an older run's, without a holder
  touch(scratch / "export-other-name" / "f");
  touch(scratch / "notes.txt");

  state_ = state_ns::new_store_state(dir_ / "store");
  EXPECT_FALSE(exists(killed.folder));
  EXPECT_FALSE(exists(scratch / "export-unlock"));
  EXPECT_TRUE(exists(running.folder / "0.ndjson"));
  EXPECT_TRUE(exists(here->path()));
  EXPECT_TRUE(exists(scratch / "export-other-name" / "f"));
  EXPECT_TRUE(exists(scratch / "notes.txt"));

  running.kill();
  state_ = state_ns::new_store_state(dir_ / "store");
  EXPECT_FALSE(exists(running.folder));
  EXPECT_TRUE(exists(here->path()));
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
