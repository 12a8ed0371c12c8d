// The export rebuilds against a scripted patent document server: fetched, missing,
// unreadable and still pending patents, the generation written from them, nothing to
// do the next time, record kinds, and two rebuilds of one database at once.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "columnar/export/generation_reader.h"
#include "columnar/export/local_rebuild_requests.h"
#include "columnar/export/rebuild_commands.h"
#include "framework/core/app_handle.h"
#include "columnar/support/loopback_server.h"
#include "store/state/database_files.h"
#include "store/state/startup.h"
#include "store/support/temp_dir.h"

namespace {

using namespace store;
using columnar::testing::LoopbackServer;
using columnar::testing::Reply;
using columnar::testing::Request;
using store::testing::line_count;
using store::testing::read_generation;
namespace fs = std::filesystem;

// Rebuilds a database's exports from its rows, with a scripted server in place of the patent
// document store. Patents are fetched, their outcome is written to the row's corpus, sound
// documents are kept as files, and a generation is written from the rows; papers and standards
// come from the documents in their own rows. The fixture creates one database, and the tests
// insert rows with sql(), call a rebuild and read back the corpus, the generation and the
// announced changes. A rebuild repeated with nothing new has to answer that it did nothing.
const std::string kDocument =
    store::testing::file_text(VANTRELO_SOURCE_DIR "/tests/patent-document-model/columns/minimal_document.json");

// The temporary folder is declared before the store and the column state because both keep their
// files in it; it is thus created first and removed last.
class RebuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = state::new_store_state(dir_ / "store");
    auto entry = state::create_database(*store_, "Research", "org");
    ASSERT_TRUE(entry.ok());
    db_ = entry->id;
  }
  void sql(const std::string& statement, sqlite::Params params = {}) {
    auto done = store_->with_database(db_, [&](sqlite::Connection& c) { return c.execute(statement, params); });
    ASSERT_TRUE(done.ok()) << done.error().message;
  }
  // A failed query gives "?", which matches no expected state and so fails the comparison.
  std::string corpus_of(const std::string& pub) {
    auto state = store_->with_database(db_, [&](sqlite::Connection& c) -> base::Result<std::string, StoreError> {
      TRY_ASSIGN(auto stmt, c.prepare("SELECT corpus FROM patents WHERE pub = ?1"));
      return stmt.query_row({pub}, [](const sqlite::Row& r) { return r.text(0); });
    });
    return state.ok() ? *state : "?";
  }
  columnar::CacheResult<columnar::exporter::ExportRebuildSummary> rebuild_patents() {
    // The extra slashes are deliberate: the handlers sit under /docs/, so the base url must be
    // trimmed before the patent's path is added.
    return columnar::exporter::local_export_rebuild(*store_, columnar_, emit(), db_, server_.url("/docs///"));
  }
  store::commands::ChangeEmitter emit() {
    return [this](const store::commands::StoreChanged& c) {
      // The lock is needed because one test rebuilds from two threads, and both may announce to
      // this list.
      std::lock_guard lock(mutex_);
      changes_.push_back(c);
    };
  }

  store::testing::TempDir dir_;
  std::shared_ptr<state::StoreState> store_;
  // Short time limits, so that a server that stalls is given up within seconds.
  columnar::ColumnarState columnar_{dir_ / "columnar",
                                    columnar::HttpClientSettings{std::chrono::seconds(2), std::chrono::seconds(1)}};
  LoopbackServer server_;
  std::string db_;
  std::mutex mutex_;
  std::vector<store::commands::StoreChanged> changes_;
};

TEST_F(RebuildTest, PatentsFromTheServerThenNothingToDo) {
  server_.on("/docs/GOOD1/GOOD1.json", [](const Request&, Reply& r) { r.send(200, kDocument); });
  server_.on("/docs/GONE1/GONE1.json", [](const Request&, Reply& r) { r.send(404, ""); });
  server_.on("/docs/FAIL1/FAIL1.json", [](const Request&, Reply& r) { r.send(500, ""); });
  server_.on("/docs/JUNK1/JUNK1.json", [](const Request&, Reply& r) { r.send(200, "{\"not\": \"a patent\"}"); });
  // Promises 5000 bytes, sends one and stalls for far longer than the client waits, so the
  // download breaks off halfway.
  server_.on("/docs/SLOW1/SLOW1.json", [](const Request&, Reply& r) {
    r.write("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n{");
    r.pause(std::chrono::seconds(20));
  });
  const std::vector<std::string> pubs = {"GOOD1", "GONE1", "FAIL1", "JUNK1", "SLOW1", "BAD ONE"};
  for (const auto& pub : pubs) sql("INSERT INTO patents (pub, added_at, corpus) VALUES (?1, 0, 'pending')", {pub});

  auto first = rebuild_patents();
  ASSERT_TRUE(first.ok()) << first.error().text;
  // Missing are GONE1 and BAD ONE, pending are FAIL1 and SLOW1. A 404 settles the matter, while a
  // 500 or a stalled download leaves the patent to be tried again.
  EXPECT_EQ(first->to_json().dump(),
            R"({"rebuilt":true,"exportVersion":1,"fetched":1,"missing":2,"unreadable":1,"pending":2})");
  EXPECT_EQ(corpus_of("GOOD1"), "cached");
  EXPECT_EQ(corpus_of("GONE1"), "missing");
  EXPECT_EQ(corpus_of("BAD ONE"), "missing");
  EXPECT_EQ(corpus_of("JUNK1"), "unreadable");
  EXPECT_EQ(corpus_of("FAIL1"), "pending");
  EXPECT_EQ(corpus_of("SLOW1"), "pending");
  EXPECT_TRUE(fs::exists(store_->patents_blob_dir() / "GOOD1.json"));
  // A body that is no patent is not stored.
  EXPECT_FALSE(fs::exists(store_->patents_blob_dir() / "JUNK1.json"));
  // The number with a space is settled as missing without a request.
  EXPECT_EQ(server_.count("/docs/BAD ONE/BAD ONE.json"), 0u);
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0], (store::commands::StoreChanged{db_, false}));

  std::vector<std::string> order;
  auto entries = read_generation(columnar::generation_dir(columnar_.root(), db_, 1), &order);
  EXPECT_EQ(order.size(), 23u);
  // Rows without a document keep their place, so the index lists all six and the other entries
  // have six lines as well.
  EXPECT_EQ(entries["index"], "GOOD1\nGONE1\nFAIL1\nJUNK1\nSLOW1\nBAD ONE");
  for (const auto& [name, text] : entries) EXPECT_EQ(line_count(text), pubs.size()) << name;
  // GOOD1 is the first row, so the text up to the first line break is its title.
  EXPECT_NE(entries["title"].substr(0, entries["title"].find('\n')), "null");

  auto second = rebuild_patents();
  ASSERT_TRUE(second.ok());
  // The two pending patents are asked for again and fail again. As no row changed, no generation
  // is written and the version stays 1.
  EXPECT_EQ(second->to_json().dump(),
            R"({"rebuilt":false,"exportVersion":1,"fetched":0,"missing":0,"unreadable":0,"pending":2})");
  EXPECT_EQ(server_.count("/docs/FAIL1/FAIL1.json"), 2u);
  EXPECT_EQ(server_.count("/docs/GOOD1/GOOD1.json"), 1u);
}

// A stored document damaged after it was cached is fetched again in the rows pass
// itself, so the generation has its cells at once; one the server cannot give now is
// pending again, and one it has no more is missing. A pending patent whose stored file
// is damaged is fetched rather than taken as cached.
TEST_F(RebuildTest, ADamagedStoredDocumentIsFetchedAgain) {
  server_.on("/docs/GOOD1/GOOD1.json", [](const Request&, Reply& r) { r.send(200, kDocument); });
  server_.on("/docs/GOOD2/GOOD2.json", [](const Request&, Reply& r) { r.send(200, kDocument); });
  // Atomic because the test switches it between two rebuilds while the server's handler reads it.
  std::atomic<bool> later_ok{false};
  server_.on("/docs/LATER/LATER.json", [&](const Request&, Reply& r) { r.send(later_ok ? 200 : 503, kDocument); });
  server_.on("/docs/GONE1/GONE1.json", [](const Request&, Reply& r) { r.send(404, ""); });
  const fs::path folder = store_->patents_blob_dir();
  fs::create_directories(folder);
  for (const char* pub : {"GOOD1", "LATER", "GONE1"}) {
    // Half a document stands for a file cut short, though the row claims it is cached.
    std::ofstream(folder / (std::string(pub) + ".json")) << kDocument.substr(0, kDocument.size() / 2);
    sql("INSERT INTO patents (pub, added_at, corpus) VALUES (?1, 0, 'cached')", {std::string(pub)});
  }
  std::ofstream(folder / "GOOD2.json") << "{";
  sql("INSERT INTO patents (pub, added_at, corpus) VALUES ('GOOD2', 0, 'pending')");

  auto first = rebuild_patents();
  ASSERT_TRUE(first.ok()) << first.error().text;
  // Counts GOOD2 alone, the one that was pending; the replacement of GOOD1's file during the rows
  // pass is not included.
  EXPECT_EQ(first->fetched, 1u);
  EXPECT_EQ(server_.count("/docs/GOOD2/GOOD2.json"), 1u);
  EXPECT_EQ(server_.count("/docs/GOOD1/GOOD1.json"), 1u);
  EXPECT_EQ(corpus_of("GOOD2"), "cached");
  EXPECT_EQ(corpus_of("GOOD1"), "cached");
  EXPECT_EQ(corpus_of("LATER"), "pending");
  EXPECT_EQ(corpus_of("GONE1"), "missing");
  auto entries = read_generation(columnar::generation_dir(columnar_.root(), db_, 1), nullptr);
  const auto titles = entries["title"];
  // Skips one line break per row to reach the start. For the last row no further break is found,
  // and substr then stops at the end of the text.
  auto title_of = [&](std::size_t row) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < row; ++i) start = titles.find('\n', start) + 1;
    return titles.substr(start, titles.find('\n', start) - start);
  };
  EXPECT_NE(title_of(0), "null");  // GOOD1, brought again in the same pass
  EXPECT_EQ(title_of(1), "null");  // LATER
  EXPECT_EQ(title_of(2), "null");  // GONE1
  EXPECT_NE(title_of(3), "null");  // GOOD2

  later_ok = true;
  auto second = rebuild_patents();
  ASSERT_TRUE(second.ok());
  // LATER can be fetched now, and its new document calls for a new generation; the third rebuild
  // finds nothing more.
  EXPECT_TRUE(second->rebuilt);
  EXPECT_EQ(corpus_of("LATER"), "cached");
  EXPECT_EQ(server_.count("/docs/GOOD1/GOOD1.json"), 1u);
  EXPECT_FALSE(rebuild_patents()->rebuilt);
}

// Columns blank after damage come back with the next rebuild, dirty or not: the
// generation the database names is missing, incomplete or fails its checks.
TEST_F(RebuildTest, ADamagedGenerationIsRebuiltWhateverTheMarkerSays) {
  server_.on("/docs/GOOD1/GOOD1.json", [](const Request&, Reply& r) { r.send(200, kDocument); });
  sql("INSERT INTO patents (pub, added_at, corpus) VALUES ('GOOD1', 0, 'pending')");
  // This first rebuild clears the marker, so the ones below have nothing but the damage to go by.
  ASSERT_TRUE(rebuild_patents()->rebuilt);
  const fs::path segment = columnar_.root() / db_;
  struct Case {
    const char* what;
    std::function<void(const fs::path& generation)> damage;
  };
  const Case cases[] = {
      {"a truncated column", [](const fs::path& g) { fs::resize_file(g / "title.deflate", 3); }},
      {"a column overwritten in place",
       [](const fs::path& g) {
         // The old size is kept, so a comparison of sizes alone would pass this file.
         const auto size = fs::file_size(g / "title.deflate");
         std::ofstream(g / "title.deflate", std::ios::binary | std::ios::trunc) << std::string(size, 'x');
       }},
      {"a garbled meta", [](const fs::path& g) { std::ofstream(g / "meta.json", std::ios::trunc) << "{\"expo"; }},
      {"the folder removed", [&](const fs::path&) { fs::remove_all(segment); }},
  };
  std::int64_t version = 1;
  for (const auto& c : cases) {
    c.damage(columnar::generation_dir(columnar_.root(), db_, version));
    auto rebuilt = rebuild_patents();
    ASSERT_TRUE(rebuilt.ok()) << c.what;
    EXPECT_TRUE(rebuilt->rebuilt) << c.what;
    // The number rises by one even after the whole folder was removed, so it comes from the
    // database and not from the disk. The increment here also moves the loop on to the generation
    // just written.
    EXPECT_EQ(rebuilt->export_version, ++version) << c.what;
    auto entries = read_generation(columnar::generation_dir(columnar_.root(), db_, version));
    EXPECT_EQ(entries["index"], "GOOD1") << c.what;
    // The repaired generation passes its checks, so the rebuild does not repeat itself.
    EXPECT_FALSE(rebuild_patents()->rebuilt) << c.what;
  }
  // The stored document was never damaged, so four rebuilds needed no second download.
  EXPECT_EQ(server_.count("/docs/GOOD1/GOOD1.json"), 1u);

  sql("INSERT INTO papers (id, added_at, corpus, doc) VALUES ('W1', 0, 'cached', ?1)",
      {std::string(R"({"title":"A paper"})")});
  sql("UPDATE databases SET paperExportDirty = 1");
  ASSERT_TRUE(*columnar::exporter::local_records_rebuild(*store_, columnar_, emit(), db_, "paper"));
  // Records follow the same rule: one column file gone is enough, although the marker was cleared
  // by the rebuild above.
  fs::remove(columnar::generation_dir(columnar_.root(), db_ + "_paper", 1) / "title.deflate");
  EXPECT_TRUE(*columnar::exporter::local_records_rebuild(*store_, columnar_, emit(), db_, "paper"));
  EXPECT_EQ(read_generation(columnar::generation_dir(columnar_.root(), db_ + "_paper", 2))["title"], "\"A paper\"");
  EXPECT_FALSE(*columnar::exporter::local_records_rebuild(*store_, columnar_, emit(), db_, "paper"));
}

// A read that found a local column unusable asks for the rebuild of its segment: it
// runs in the background, records of a kind by the segment's suffix, and announces the
// new export when done.
TEST_F(RebuildTest, ARebuildAReadAsksForRunsInTheBackground) {
  sql("INSERT INTO papers (id, added_at, corpus, doc) VALUES ('W1', 0, 'cached', ?1)",
      {std::string(R"({"title":"A paper"})")});
  sql("UPDATE databases SET paperExportDirty = 1");
  // The suffix is split off when what stands before it is a database: here it names the paper
  // kind, and the bare id means patents.
  EXPECT_EQ(columnar::exporter::rebuild_target(*store_, db_ + "_paper"),
            (columnar::exporter::RebuildTarget{db_, std::string("paper")}));
  EXPECT_EQ(columnar::exporter::rebuild_target(*store_, db_), (columnar::exporter::RebuildTarget{db_, std::nullopt}));
  // No database is called "unknown", so the segment is taken whole.
  EXPECT_EQ(columnar::exporter::rebuild_target(*store_, "unknown_paper"),
            (columnar::exporter::RebuildTarget{"unknown_paper", std::nullopt}));

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> notices;
  framework::AppHandle app;
  // A second column state over the same folder, shared because the app holds on to it as well.
  auto columnar = std::make_shared<columnar::ColumnarState>(columnar_.root());
  app.manage(store_);
  app.manage(columnar);
  columnar::exporter::register_local_rebuild_requests(app);
  // The notice comes from the background rebuild, so the list is filled under the lock the test
  // waits with.
  app.listen("store://changed", [&](std::string_view, const nlohmann::ordered_json& payload) {
    std::lock_guard lock(mutex);
    notices.push_back(payload.dump());
    changed.notify_all();
  });
  columnar->request_local_rebuild(db_ + "_paper");
  std::unique_lock lock(mutex);
  // The condition is checked before waiting, so a rebuild that finished before this line is not
  // missed.
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return !notices.empty(); }));
  EXPECT_EQ(notices, std::vector<std::string>{R"({"db":")" + db_ + R"(","registry":false})"});
  EXPECT_EQ(read_generation(columnar::generation_dir(columnar_.root(), db_ + "_paper", 1))["title"], "\"A paper\"");
}

// A kind never exported and not marked has nothing to rebuild: no generation is
// written, the rebuild answers false and nothing is announced. (A new database marks
// its patents, so their first rebuild writes generation 1 even without a patent.)
TEST_F(RebuildTest, AKindNeverExportedAndNotMarkedHasNothingToRebuild) {
  // The row is added without setting the marker, which is what tells this case from the other
  // paper tests.
  sql("INSERT INTO papers (id, added_at, corpus, doc) VALUES ('W1', 0, 'cached', '{}')");
  for (const char* kind : {"paper", "standard"}) {
    auto rebuilt = columnar::exporter::local_records_rebuild(*store_, columnar_, emit(), db_, kind);
    ASSERT_TRUE(rebuilt.ok()) << kind;
    EXPECT_FALSE(*rebuilt) << kind;
    EXPECT_FALSE(fs::exists(columnar_.root() / (db_ + "_" + kind))) << kind;
  }
  EXPECT_TRUE(rebuild_patents()->rebuilt);
  fs::remove_all(columnar_.root() / db_);
  // With version 0 the database names no generation, so the removed folder is not seen as damage;
  // with the version left at 1 it would call for a rebuild.
  sql("UPDATE databases SET patentExportDirty = 0, doc = json_set(doc, '$.metadata.export_versions.patent', 0)");
  auto patents = rebuild_patents();
  ASSERT_TRUE(patents.ok()) << patents.error().text;
  EXPECT_EQ(patents->to_json().dump(),
            R"({"rebuilt":false,"exportVersion":0,"fetched":0,"missing":0,"unreadable":0,"pending":0})");
  EXPECT_FALSE(fs::exists(columnar_.root() / db_));
  EXPECT_EQ(changes_.size(), 1u);  // the first patent rebuild's only
}

TEST_F(RebuildTest, RecordKinds) {
  // Patents have their own rebuild, so here the name is an error and not an answer of false.
  EXPECT_EQ(columnar::exporter::local_records_rebuild(*store_, columnar_, emit(), db_, "patent").error(),
            columnar::ColumnarError::io("unknown record kind: patent"));
  sql("INSERT INTO papers (id, added_at, corpus, doc) VALUES ('W1', 0, 'cached', ?1)",
      {std::string(R"({"title":"A paper"})")});
  sql("UPDATE databases SET paperExportDirty = 1");
  auto rebuilt = columnar::exporter::local_records_rebuild(*store_, columnar_, emit(), db_, "paper");
  ASSERT_TRUE(rebuilt.ok()) << rebuilt.error().text;
  EXPECT_TRUE(*rebuilt);
  auto entries = read_generation(columnar::generation_dir(columnar_.root(), db_ + "_paper", 1));
  EXPECT_EQ(entries.size(), 23u);
  EXPECT_EQ(entries["title"], "\"A paper\"");
  EXPECT_FALSE(*columnar::exporter::local_records_rebuild(*store_, columnar_, emit(), db_, "paper"));

  // Each kind has its own marker. There is no standard in the database, yet the marked kind gets a
  // generation with its full set of entries.
  sql("UPDATE databases SET standardExportDirty = 1");
  EXPECT_TRUE(*columnar::exporter::local_records_rebuild(*store_, columnar_, emit(), db_, "standard"));
  EXPECT_EQ(read_generation(columnar::generation_dir(columnar_.root(), db_ + "_standard", 1)).size(), 24u);
}

// Two rebuilds of one (database, kind) at once: one writes, the other finds nothing
// left to do, and the generation is whole.
TEST_F(RebuildTest, TwoRebuildsOfOneDatabaseLeaveOneSoundGeneration) {
  // Enough rows to give the two rebuilds a chance to overlap.
  for (int i = 0; i < 200; ++i) {
    sql("INSERT INTO papers (id, added_at, corpus, doc) VALUES (?1, 0, 'cached', ?2)",
        {"W" + std::to_string(i), std::string(R"({"title":"t"})")});
  }
  sql("UPDATE databases SET paperExportDirty = 1");
  std::vector<bool> answers(2);
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] {
      auto r = columnar::exporter::local_records_rebuild(*store_, columnar_, emit(), db_, "paper");
      ASSERT_TRUE(r.ok());
      answers[i] = *r;
    });
  }
  for (auto& t : threads) t.join();
  // One must answer true and the other false; which of them writes is left to timing.
  EXPECT_NE(answers[0], answers[1]);
  auto entries = read_generation(columnar::generation_dir(columnar_.root(), db_ + "_paper", 1));
  for (const auto& [name, text] : entries) EXPECT_EQ(line_count(text), 200u) << name;
  // The rebuild that came second saw the finished export and did not write another version.
  EXPECT_FALSE(fs::exists(columnar::generation_dir(columnar_.root(), db_ + "_paper", 2)));
}

}  // namespace
