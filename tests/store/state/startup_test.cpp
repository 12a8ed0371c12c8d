// Start-up passes: the corpus folder, leftovers of imports and exports, and stale
// column caches.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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

// Work in another process, stopped midway until the test kills it: `work` runs in the
// child and calls its `report` with a path once it holds what it must (the call
// returns only when the child is killed).
struct StoppedInAnotherProcess {
  using Report = std::function<void(const std::filesystem::path&)>;
  pid_t pid = -1;
  std::filesystem::path path;
  int resume = -1;  // the child waits while this stays open (it ends with the test)

  static StoppedInAnotherProcess start(const std::function<void(const Report&)>& work) {
    int made[2], go[2];
    EXPECT_EQ(::pipe(made), 0);
    EXPECT_EQ(::pipe(go), 0);
    StoppedInAnotherProcess run;
    run.pid = ::fork();
    if (run.pid == 0) {
      ::close(made[0]);
      ::close(go[1]);
      work([&](const std::filesystem::path& held) {
        const std::string line = held.string() + "\n";
        if (::write(made[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(1);
        char byte;
        while (::read(go[0], &byte, 1) > 0) {
        }
        ::_exit(0);
      });
      ::_exit(1);  // the work ended before it reported
    }
    ::close(made[1]);
    ::close(go[0]);
    run.resume = go[1];
    // The path comes once the child holds it.
    std::string line;
    char c;
    while (::read(made[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(made[0]);
    run.path = line;
    return run;
  }
  void kill() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(resume);
  }
};

// An export in another process: it holds a scratch folder with a table file in it, as a
// running export does.
StoppedInAnotherProcess export_in_another_process(const std::filesystem::path& scratch) {
  return StoppedInAnotherProcess::start([&](const StoppedInAnotherProcess::Report& report) {
    auto held = store::bundle::ScratchFolder::make(scratch);
    if (!held.ok()) return;
    std::ofstream(held->path() / "0.ndjson") << "{}\n";
    report(held->path());
  });
}

// An import in another process on the store at `root`, stopped with its rows committed
// and its connection open (so its file has its companions), before the file is renamed.
StoppedInAnotherProcess import_in_another_process(const std::filesystem::path& root, const std::string& id) {
  return StoppedInAnotherProcess::start([&](const StoppedInAnotherProcess::Report& report) {
    // A state of the child's own: the parent's connections are not used across the fork.
    state_ns::StoreState state(root, state_ns::research_database_seam());
    auto reader = [&](const store::bundle::ArchiveSource&,
                      const store::bundle::ZipReadLimits&) -> store::Result<state_ns::ReadResearchFile> {
      state_ns::ReadResearchFile file{id, "Imported", nullptr};
      file.import_into_database = [&](Connection& db) -> store::Result<void> {
        TRY_ASSIGN(auto tx, db.transaction());
        TRY_VOID(db.execute_batch("CREATE TABLE rows (n); INSERT INTO rows VALUES (1);"));
        TRY_VOID(tx.commit());
        report(state_ns::importing_path(state.database_path(id)));
        return base::Ok();
      };
      return file;
    };
    std::vector<uint8_t> bytes;
    (void)state_ns::import_research_file(state, bytes, reader);
  });
}

bool any_importing_file(const std::filesystem::path& importing) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    if (std::filesystem::exists(importing.string() + suffix)) return true;
  }
  return false;
}

// The files of an import running in another process stay through a start, and an import
// of the same archive here is refused without touching them; once that process is
// killed, the next start removes them all.
TEST_F(StateTest, StartRemovesOnlyTheFilesOfImportsNoProcessRuns) {
  auto running = import_in_another_process(dir_ / "store", "l0crunning");
  ASSERT_FALSE(running.path.empty());
  ASSERT_TRUE(exists(running.path));
  const auto size_before = std::filesystem::file_size(running.path);

  state_ = state_ns::new_store_state(dir_ / "store");
  EXPECT_TRUE(exists(running.path));
  EXPECT_EQ(std::filesystem::file_size(running.path), size_before);
  auto again = [](const store::bundle::ArchiveSource&,
                  const store::bundle::ZipReadLimits&) -> store::Result<state_ns::ReadResearchFile> {
    return state_ns::ReadResearchFile{"l0crunning", "Imported", [](Connection&) { return store::Result<void>(base::Ok()); }};
  };
  std::vector<uint8_t> bytes;
  auto refused = state_ns::import_research_file(state(), bytes, again);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), store::StoreError::io("this research is being imported already"));
  EXPECT_TRUE(exists(running.path));
  EXPECT_EQ(std::filesystem::file_size(running.path), size_before);

  running.kill();
  ASSERT_TRUE(any_importing_file(running.path));
  state_ = state_ns::new_store_state(dir_ / "store");
  EXPECT_FALSE(any_importing_file(running.path));
  EXPECT_TRUE(databases().empty());
}

// Start removes what killed exports left in the scratch folder and nothing else: not
// the folder of an export still running in another process or in this one, nor a name
// that is not a scratch folder's.
TEST_F(StateTest, StartRemovesOnlyTheScratchFoldersOfEndedExports) {
  const auto scratch = state_ns::export_scratch_dir(state());
  auto killed = export_in_another_process(scratch);
  auto running = export_in_another_process(scratch);
  ASSERT_FALSE(killed.path.empty());
  ASSERT_FALSE(running.path.empty());
  killed.kill();
  auto here = store::bundle::ScratchFolder::make(scratch);
  ASSERT_TRUE(here.ok()) << here.error().message;
  touch(scratch / "export-unlock" / "0.ndjson");  // an older run's, without a holder
  touch(scratch / "export-other-name" / "f");
  touch(scratch / "notes.txt");

  state_ = state_ns::new_store_state(dir_ / "store");
  EXPECT_FALSE(exists(killed.path));
  EXPECT_FALSE(exists(scratch / "export-unlock"));
  EXPECT_TRUE(exists(running.path / "0.ndjson"));
  EXPECT_TRUE(exists(here->path()));
  EXPECT_TRUE(exists(scratch / "export-other-name" / "f"));
  EXPECT_TRUE(exists(scratch / "notes.txt"));

  running.kill();
  state_ = state_ns::new_store_state(dir_ / "store");
  EXPECT_FALSE(exists(running.path));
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
