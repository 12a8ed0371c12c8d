// Research-file import, with a stand-in archive reader.
#include <gtest/gtest.h>

#include "store/bundle/bundle_fixture.h"
#include "store/state/import_research_file.h"
#include "store/state/state_fixture.h"

namespace {

using store::Result;
using store::StoreError;
using store::sqlite::Connection;
using store::testing::StateTest;
namespace state_ns = store::state;

// The archive's "bytes" are its database id; the rows are written by a small script
// into the research database tables (IF NOT EXISTS: the real schema has them already).
constexpr std::string_view kTables =
    "CREATE TABLE IF NOT EXISTS patents (pub TEXT, added_at INTEGER);"
    "CREATE TABLE IF NOT EXISTS products (id TEXT, doc TEXT);"
    "CREATE TABLE IF NOT EXISTS papers (id TEXT, added_at INTEGER);"
    "CREATE TABLE IF NOT EXISTS standards (id TEXT, added_at INTEGER);";

// Drives import_research_file mostly with a fake archive reader, so failures can be provoked
// without building a zip. import() turns an id into the archive bytes, the reader hands that id
// back with a callback, and the importer calls the callback with an open connection to fill. The
// during_import hook runs inside that callback, which lets a test look at the files or start a
// second import while the first is under way. The cancel test uses the real archive reader and a
// real zip instead.
class Import : public StateTest {
 protected:
  // The default rows are 3 patents, 2 products, no papers and 1 standard. The four numbers differ,
  // so a mixed-up count shows in the comparison with {3, 2, 0, 1}.
  state_ns::ResearchFileReader reader(std::string rows = "INSERT INTO patents (pub, added_at) VALUES ('a', 1), ('b', 1), ('c', 1);"
                                                         "INSERT INTO products VALUES ('p', '{}'), ('q', '{}');"
                                                         "INSERT INTO standards (id, added_at) VALUES ('s', 1);") {
    // Captures rows by value, since the importer calls the callback after reader() has returned.
    return [this, rows](const store::bundle::ArchiveSource& source,
                        const store::bundle::ZipReadLimits&) -> Result<state_ns::ReadResearchFile> {
      state_ns::ReadResearchFile file;
      file.id.assign(source.bytes().begin(), source.bytes().end());
      file.name = "Imported";
      file.import_into_database = [this, rows](Connection& db) -> Result<void> {
        // Runs before the transaction starts, so the hook sees the connection open but the new
        // rows not yet written.
        if (during_import) during_import();
        TRY_ASSIGN(auto tx, db.transaction());
        TRY_VOID(db.execute_batch(kTables));
        TRY_VOID(db.execute_batch(rows));
        return tx.commit();
      };
      return file;
    };
  }
  Result<store::registry::DatabaseEntry> import(std::string_view id, const state_ns::ResearchFileReader& read) {
    std::vector<uint8_t> bytes(id.begin(), id.end());
    return state_ns::import_research_file(state(), bytes, read);
  }
  std::function<void()> during_import;
};

TEST_F(Import, RegistersWithTheFileCountsAndRefusesASecondCopy) {
  auto entry = import("l0cimported", reader());
  ASSERT_TRUE(entry.ok()) << entry.error().message;
  EXPECT_EQ(entry->counts, (store::registry::DatabaseCounts{3, 2, 0, 1}));
  EXPECT_EQ(entry->name, "Imported");
  EXPECT_EQ(entry->parent, std::nullopt);
  EXPECT_EQ(databases(), std::vector<store::registry::DatabaseEntry>{*entry});
  EXPECT_EQ(import("l0cimported", reader()).error(), StoreError::io("this research already exists on this device"));
  // Trashing keeps the id taken, and the refusal then names the trash instead of the existing
  // copy.
  ASSERT_TRUE(state_ns::trash_database(state(), "l0cimported").ok());
  EXPECT_EQ(import("l0cimported", reader()).error(),
            StoreError::io("This research is in the trash. Restore it or delete it permanently first."));
  ASSERT_TRUE(*state_ns::purge_database(state(), "l0cimported", std::nullopt));
  EXPECT_TRUE(import("l0cimported", reader()).ok());
}

TEST_F(Import, RowsGoIntoATemporaryFileRenamedOnceCommitted) {
  const auto final_file = state().database_path("l0crenamed");
  const auto importing = state_ns::importing_path(final_file);
  EXPECT_EQ(importing.filename().string(), "l0crenamed.sqlite.importing");
  bool checked = false;
  // The hook records that it ran: without checked, an importer that skipped it would pass with
  // neither expectation evaluated.
  during_import = [&] {
    EXPECT_TRUE(exists(importing));
    EXPECT_FALSE(exists(final_file));
    checked = true;
  };
  auto entry = import("l0crenamed", reader());
  ASSERT_TRUE(entry.ok()) << entry.error().message;
  EXPECT_TRUE(checked);
  EXPECT_TRUE(exists(final_file));
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(exists(importing.string() + suffix)) << suffix;
  // The kept connection is the renamed file's: later commands read the imported rows.
  auto count = state().with_database("l0crenamed", [](Connection& db) -> Result<int64_t> {
    TRY_ASSIGN(auto stmt, db.prepare("SELECT COUNT(*) FROM patents"));
    return stmt.query_row({}, [](const store::sqlite::Row& row) { return row.int64(0); });
  });
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(*count, 3);

  // The hook has to go before the next import: l0crenamed.sqlite exists by now, so its check that
  // the final file is absent would fail.
  during_import = nullptr;
  auto failed = import("l0cbroken", reader("INSERT INTO no_table VALUES (1);"));
  ASSERT_FALSE(failed.ok());
  for (const char* suffix : {"", "-wal", "-shm"}) {
    EXPECT_FALSE(exists(state_ns::importing_path(state().database_path("l0cbroken")).string() + suffix)) << suffix;
  }
}

TEST_F(Import, NeverWritesIntoALeftoverFile) {
  // An unregistered file of the same id (a crash mid-import, say) with stale rows.
  {
    // Opened directly by path, so the registry gets no row for it; the block closes the connection
    // before the import starts.
    auto stale = store::schema::open(state().database_path("l0cstale"), {});
    ASSERT_TRUE(stale.ok());
    ASSERT_TRUE(stale->execute_batch(std::string(kTables) + "INSERT INTO papers (id, added_at) VALUES ('old', 1);").ok());
  }
  touch(state().database_path("l0cstale").string() + "-shm");
  auto entry = import("l0cstale", reader());
  ASSERT_TRUE(entry.ok()) << entry.error().message;
  // The old paper row would make this 1; 0 shows that the import began without the old content.
  EXPECT_EQ(entry->counts.paper, 0);
}

TEST_F(Import, FailuresLeaveNothingBehind) {
  // The id comes from the archive, so it has to pass the path check before it becomes a file name;
  // here the dot is refused.
  EXPECT_EQ(import("bad.id", reader()).error(), StoreError::io("invalid path segment: bad.id"));
  EXPECT_FALSE(exists(state().database_path("bad.id")));
  auto failed = import("l0cbroken", reader("INSERT INTO no_table VALUES (1);"));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), StoreError::sqlite("no such table: no_table"));
  EXPECT_FALSE(exists(state().database_path("l0cbroken")));
  EXPECT_TRUE(databases().empty());
  EXPECT_EQ(import("l0cx", nullptr).error(), StoreError::io("research file import is not available"));
  auto unreadable = [](const store::bundle::ArchiveSource&,
                       const store::bundle::ZipReadLimits&) -> Result<state_ns::ReadResearchFile> {
    return base::Err(StoreError::io("not a Vantrelo research file"));
  };
  EXPECT_EQ(import("l0cx", unreadable).error(), StoreError::io("not a Vantrelo research file"));
}

TEST_F(Import, TwoImportsOfOneIdCannotBothWrite) {
  std::optional<Result<store::registry::DatabaseEntry>> inner;
  during_import = [&] {
    // The second import starts on the same thread from within the first one's row callback, while
    // the first still has its connection open.
    if (!inner) inner = import("l0csame", reader());
  };
  auto outer = import("l0csame", reader());
  ASSERT_TRUE(outer.ok()) << outer.error().message;
  ASSERT_TRUE(inner.has_value());
  EXPECT_EQ(inner->error(), StoreError::io("this research is being imported already"));
  EXPECT_EQ(databases().size(), 1u);
}

// A cancel stops the imports running at that moment, while the archive is checked or
// while its rows are written: each fails at its next chunk and leaves no database; an
// import started after the cancel runs on.
TEST_F(Import, ACancelStopsTheRunningImportAndNotTheNextOne) {
  const std::vector<uint8_t> archive = store::bundle::testing::research_zip(
      {{"products.ndjson", "{\"_id\":\"p1\"}\n"}}, "{\"_id\":\"l0ccancel\",\"name\":\"Study\"}\n");
  const auto real = state_ns::research_archive_reader();
  enum class When { Reading, WritingRows };
  for (When when : {When::Reading, When::WritingRows}) {
    SCOPED_TRACE(when == When::Reading ? "reading" : "writing rows");
    auto cancelling = [&](const store::bundle::ArchiveSource& source,
                          const store::bundle::ZipReadLimits& limits) -> Result<state_ns::ReadResearchFile> {
      // The importer has already called the reader here, so this import counts as running when the
      // cancel comes.
      if (when == When::Reading) state().import_cancels().cancel_running();
      TRY_ASSIGN(state_ns::ReadResearchFile file, real(source, limits));
      if (when == When::WritingRows) {
        // The capture copies the real writer before the assignment replaces it, so write calls the
        // original and not this wrapper.
        file.import_into_database = [this, write = file.import_into_database](Connection& db) {
          state().import_cancels().cancel_running();
          return write(db);
        };
      }
      return file;
    };
    auto stopped = state_ns::import_research_file(state(), archive, cancelling);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error(), StoreError::io("the import was cancelled"));
    EXPECT_TRUE(databases().empty());
    for (const auto& entry : std::filesystem::directory_iterator(state().local_dir())) {
      // rfind with position 0 matches at the start of the name alone, so npos means that the file
      // name does not begin with the id, whatever its suffix.
      EXPECT_EQ(entry.path().filename().string().rfind("l0ccancel", 0), std::string::npos) << entry.path();
    }
  }
  // Same state and same id after two cancels: neither is held against a later import.
  auto entry = state_ns::import_research_file(state(), archive, real);
  ASSERT_TRUE(entry.ok()) << entry.error().message;
  EXPECT_EQ(entry->counts.product, 1);
}

}  // namespace
