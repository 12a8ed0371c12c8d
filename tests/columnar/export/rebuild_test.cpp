// The export rebuilds against a scripted patent document server: fetched, missing,
// unreadable and still pending patents, the generation written from them, nothing to
// do the next time, record kinds, and two rebuilds of one database at once.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "columnar/export/generation_reader.h"
#include "columnar/export/rebuild_commands.h"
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

const std::string kDocument =
    store::testing::file_text(VANTRELO_SOURCE_DIR "/tests/patent-document-model/columns/minimal_document.json");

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
  std::string corpus_of(const std::string& pub) {
    auto state = store_->with_database(db_, [&](sqlite::Connection& c) -> base::Result<std::string, StoreError> {
      TRY_ASSIGN(auto stmt, c.prepare("SELECT corpus FROM patents WHERE pub = ?1"));
      return stmt.query_row({pub}, [](const sqlite::Row& r) { return r.text(0); });
    });
    return state.ok() ? *state : "?";
  }
  base::Result<exporter::ExportRebuildSummary, StoreError> rebuild_patents() {
    return exporter::local_export_rebuild(*store_, columnar_, emit(), db_, server_.url("/docs///"));
  }
  store::commands::ChangeEmitter emit() {
    return [this](const store::commands::StoreChanged& c) {
      std::lock_guard lock(mutex_);
      changes_.push_back(c);
    };
  }

  store::testing::TempDir dir_;
  std::shared_ptr<state::StoreState> store_;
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
  server_.on("/docs/SLOW1/SLOW1.json", [](const Request&, Reply& r) {
    r.write("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n{");
    r.pause(std::chrono::seconds(20));
  });
  const std::vector<std::string> pubs = {"GOOD1", "GONE1", "FAIL1", "JUNK1", "SLOW1", "BAD ONE"};
  for (const auto& pub : pubs) sql("INSERT INTO patents (pub, added_at, corpus) VALUES (?1, 0, 'pending')", {pub});

  auto first = rebuild_patents();
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_EQ(first->to_json().dump(),
            R"({"rebuilt":true,"exportVersion":1,"fetched":1,"missing":2,"unreadable":1,"pending":2})");
  EXPECT_EQ(corpus_of("GOOD1"), "cached");
  EXPECT_EQ(corpus_of("GONE1"), "missing");
  EXPECT_EQ(corpus_of("BAD ONE"), "missing");
  EXPECT_EQ(corpus_of("JUNK1"), "unreadable");
  EXPECT_EQ(corpus_of("FAIL1"), "pending");
  EXPECT_EQ(corpus_of("SLOW1"), "pending");
  EXPECT_TRUE(fs::exists(store_->patents_blob_dir() / "GOOD1.json"));
  EXPECT_FALSE(fs::exists(store_->patents_blob_dir() / "JUNK1.json"));
  EXPECT_EQ(server_.count("/docs/BAD ONE/BAD ONE.json"), 0u);
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0], (store::commands::StoreChanged{db_, false}));

  std::vector<std::string> order;
  auto entries = read_generation(columnar::generation_dir(columnar_.root(), db_, 1), &order);
  EXPECT_EQ(order.size(), 23u);
  EXPECT_EQ(entries["index"], "GOOD1\nGONE1\nFAIL1\nJUNK1\nSLOW1\nBAD ONE");
  for (const auto& [name, text] : entries) EXPECT_EQ(line_count(text), pubs.size()) << name;
  EXPECT_NE(entries["title"].substr(0, entries["title"].find('\n')), "null");

  auto second = rebuild_patents();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->to_json().dump(),
            R"({"rebuilt":false,"exportVersion":1,"fetched":0,"missing":0,"unreadable":0,"pending":2})");
  EXPECT_EQ(server_.count("/docs/FAIL1/FAIL1.json"), 2u);
  EXPECT_EQ(server_.count("/docs/GOOD1/GOOD1.json"), 1u);
}

// A stored document damaged after it was cached gives null cells once; its patent is
// pending again and the next rebuild fetches it, and a pending patent whose stored file
// is damaged is fetched rather than taken as cached.
TEST_F(RebuildTest, ADamagedStoredDocumentIsFetchedAgain) {
  server_.on("/docs/GOOD1/GOOD1.json", [](const Request&, Reply& r) { r.send(200, kDocument); });
  server_.on("/docs/GOOD2/GOOD2.json", [](const Request&, Reply& r) { r.send(200, kDocument); });
  const fs::path folder = store_->patents_blob_dir();
  fs::create_directories(folder);
  std::ofstream(folder / "GOOD1.json") << kDocument.substr(0, kDocument.size() / 2);
  sql("INSERT INTO patents (pub, added_at, corpus) VALUES ('GOOD1', 0, 'cached')");
  std::ofstream(folder / "GOOD2.json") << "{";
  sql("INSERT INTO patents (pub, added_at, corpus) VALUES ('GOOD2', 0, 'pending')");

  auto first = rebuild_patents();
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_EQ(first->fetched, 1u);
  EXPECT_EQ(server_.count("/docs/GOOD2/GOOD2.json"), 1u);
  EXPECT_EQ(corpus_of("GOOD2"), "cached");
  EXPECT_EQ(corpus_of("GOOD1"), "pending");
  auto entries = read_generation(columnar::generation_dir(columnar_.root(), db_, 1), nullptr);
  EXPECT_EQ(entries["title"].substr(0, entries["title"].find('\n')), "null");

  auto second = rebuild_patents();
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(second->rebuilt);
  EXPECT_EQ(server_.count("/docs/GOOD1/GOOD1.json"), 1u);
  EXPECT_EQ(corpus_of("GOOD1"), "cached");
  entries = read_generation(columnar::generation_dir(columnar_.root(), db_, 2), nullptr);
  EXPECT_NE(entries["title"].substr(0, entries["title"].find('\n')), "null");
  EXPECT_FALSE(rebuild_patents()->rebuilt);
}

TEST_F(RebuildTest, RecordKinds) {
  EXPECT_EQ(exporter::local_records_rebuild(*store_, columnar_, emit(), db_, "patent").error(),
            StoreError::io("unknown record kind: patent"));
  sql("INSERT INTO papers (id, added_at, corpus, doc) VALUES ('W1', 0, 'cached', ?1)",
      {std::string(R"({"title":"A paper"})")});
  sql("UPDATE databases SET paperExportDirty = 1");
  auto rebuilt = exporter::local_records_rebuild(*store_, columnar_, emit(), db_, "paper");
  ASSERT_TRUE(rebuilt.ok()) << rebuilt.error().message;
  EXPECT_TRUE(*rebuilt);
  auto entries = read_generation(columnar::generation_dir(columnar_.root(), db_ + "_paper", 1));
  EXPECT_EQ(entries.size(), 23u);
  EXPECT_EQ(entries["title"], "\"A paper\"");
  EXPECT_FALSE(*exporter::local_records_rebuild(*store_, columnar_, emit(), db_, "paper"));

  sql("UPDATE databases SET standardExportDirty = 1");
  EXPECT_TRUE(*exporter::local_records_rebuild(*store_, columnar_, emit(), db_, "standard"));
  EXPECT_EQ(read_generation(columnar::generation_dir(columnar_.root(), db_ + "_standard", 1)).size(), 24u);
}

// Two rebuilds of one (database, kind) at once: one writes, the other finds nothing
// left to do, and the generation is whole.
TEST_F(RebuildTest, TwoRebuildsOfOneDatabaseLeaveOneSoundGeneration) {
  for (int i = 0; i < 200; ++i) {
    sql("INSERT INTO papers (id, added_at, corpus, doc) VALUES (?1, 0, 'cached', ?2)",
        {"W" + std::to_string(i), std::string(R"({"title":"t"})")});
  }
  sql("UPDATE databases SET paperExportDirty = 1");
  std::vector<bool> answers(2);
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] {
      auto r = exporter::local_records_rebuild(*store_, columnar_, emit(), db_, "paper");
      ASSERT_TRUE(r.ok());
      answers[i] = *r;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_NE(answers[0], answers[1]);
  auto entries = read_generation(columnar::generation_dir(columnar_.root(), db_ + "_paper", 1));
  for (const auto& [name, text] : entries) EXPECT_EQ(line_count(text), 200u) << name;
  EXPECT_FALSE(fs::exists(columnar::generation_dir(columnar_.root(), db_ + "_paper", 2)));
}

}  // namespace
