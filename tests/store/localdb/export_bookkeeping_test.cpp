// Export bookkeeping: record kinds, dirty markers and versions at the end of rebuilds,
// corpus states and record counts.
#include <gtest/gtest.h>

#include "store/localdb/export_bookkeeping.h"
#include "test_db.h"

namespace store::localdb::testing {
namespace {

// Checks the bookkeeping around export rebuilds. A rebuild reads the version and the dirty marker
// when it starts, and hands both back with its start time when it ends. The end call stores the
// new version, deletes operations of that kind finalized before the start, and clears the marker
// only if nothing changed meanwhile. The remaining tests cover record kinds, patent corpus states
// and record counts. They share database d, seeded with paper version 2 and no patent version.
class ExportTest : public ResearchDbTest {
 protected:
  // The base SetUp must run first, because the insert needs its open database. The seeded
  // updated_at of 1 lets tests see whether a call changed it.
  void SetUp() override {
    ResearchDbTest::SetUp();
    ASSERT_OK(db().execute(
        "INSERT INTO databases (id, doc) VALUES ('d', '{\"metadata\":{\"export_versions\":{\"paper\":2}},\"updated_at\":1}')"));
  }
  // Stores a trashed operation whose finalizingAt the tests place before or after a rebuild's
  // start time to decide whether it is purged.
  Result<int64_t> finalized(const char* id, const char* kind, int64_t at) {
    Json doc = {{"trash", {{"kind", kind}, {"records", Json::array()}}}, {"deletedAt", 1}, {"finalizingAt", at}};
    return db().execute("INSERT INTO operations VALUES (?1, ?2)", {id, doc.dump()});
  }
  // Sorted by id, so the expected lists do not depend on insertion order.
  std::vector<std::string> operation_ids() { return rows(db(), "SELECT id FROM operations ORDER BY id"); }
};

TEST_F(ExportTest, RecordKinds) {
  struct Case {
    std::optional<std::string> kind;
    const char* narrow;  // record_table_for_kind, or the error
    const char* any;     // record_table_for_any_kind, or the error
  };
  // Patent is accepted only by the wider lookup and product by neither. An absent kind appears as
  // "none" in the message.
  for (const Case& c : std::vector<Case>{{"paper", "paper", "paper"},
                                         {"standard", "standard", "standard"},
                                         {"patent", "unknown record kind: patent", "patent"},
                                         {"product", "unknown record kind: product", "unknown record kind: product"},
                                         {std::nullopt, "unknown record kind: none", "unknown record kind: none"}}) {
    auto narrow = record_table_for_kind(c.kind);
    EXPECT_EQ(narrow.ok() ? *narrow : narrow.error().message, c.narrow);
    auto any = record_table_for_any_kind(c.kind);
    EXPECT_EQ(any.ok() ? *any : any.error().message, c.any);
  }
  auto refused = query_export_versions(db(), std::string("patents; DROP TABLE papers"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, StoreError::Kind::Io);
}

TEST_F(ExportTest, PaperRebuildEnd) {
  ASSERT_OK(db().execute("UPDATE databases SET paperExportDirty = 3"));
  auto start = must(query_export_versions(db(), std::string("paper")));
  // The marker is a number, not a flag. Its value 3 is remembered so that the end can notice a
  // later change.
  EXPECT_EQ(start, (ExportVersions{true, 2, 3}));
  ASSERT_OK(finalized("old-paper", "paper", 10));
  ASSERT_OK(finalized("new-paper", "paper", 30));
  ASSERT_OK(finalized("old-standard", "standard", 10));
  // A change while the rebuild ran keeps the export dirty; the version is stored anyway.
  ASSERT_OK(db().execute("UPDATE databases SET paperExportDirty = 4"));
  // The marker is now 4 but the rebuild saw 3, so it stays. With start time 20, the paper
  // operation finalized at 10 is purged, the one at 30 stays, and the standard one stays because
  // its kind differs.
  ASSERT_OK(clear_export_dirty_and_purge(db(), "d", std::string("paper"), start.version + 1, start.dirty_value, 20));
  EXPECT_EQ(one(db(), "SELECT paperExportDirty FROM databases"), "4");
  EXPECT_EQ(operation_ids(), (std::vector<std::string>{"new-paper", "old-standard"}));
  EXPECT_EQ(one(db(), "SELECT doc -> '$.metadata.export_versions' FROM databases"), R"({"paper":3})");
  EXPECT_NE(one(db(), "SELECT doc ->> '$.updated_at' FROM databases"), "1");
  // The second rebuild reads marker 4 and nothing changes it, so it drops to 0. Start time 40 now
  // also covers the operation finalized at 30.
  auto again = must(query_export_versions(db(), std::string("paper")));
  ASSERT_OK(clear_export_dirty_and_purge(db(), "d", std::string("paper"), again.version + 1, again.dirty_value, 40));
  EXPECT_EQ(one(db(), "SELECT paperExportDirty FROM databases"), "0");
  EXPECT_EQ(operation_ids(), (std::vector<std::string>{"old-standard"}));
}

TEST_F(ExportTest, RebuildEndIsOneTransaction) {
  // A database document that is missing fails the end, and nothing of it stays done.
  ASSERT_OK(db().execute("UPDATE databases SET paperExportDirty = 2, patentExportDirty = 1"));
  ASSERT_OK(finalized("old-paper", "paper", 10));
  ASSERT_OK(finalized("old-patent", "patent", 10));
  // The dirty value 2 matches and the operation at 10 is old enough, so both would be cleared if
  // the missing document did not undo the whole step.
  auto failed = clear_export_dirty_and_purge(db(), "other", std::string("paper"), 9, 2, 20);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), StoreError::io("doc not found: databases/other"));
  auto failed_patent = reset_patent_export_dirty(db(), "other", 9, 20);
  ASSERT_FALSE(failed_patent.ok());
  // The two markers joined as text: paper still 2, patent still 1.
  EXPECT_EQ(one(db(), "SELECT paperExportDirty || patentExportDirty FROM databases"), "21");
  EXPECT_EQ(operation_ids().size(), 2u);
  // A failed end must also close its transaction, or later statements would run inside it.
  EXPECT_FALSE(db().in_transaction());
}

TEST_F(ExportTest, PatentRebuildEnd) {
  ASSERT_OK(mark_patent_export_dirty(db()));
  EXPECT_TRUE(must(query_patent_export_dirty(db())));
  // The seeded document has no patent entry, which reads as version 0.
  EXPECT_EQ(must(query_patent_export_version(db())), 0);
  ASSERT_OK(finalized("before", "patent", 10));
  ASSERT_OK(finalized("during", "patent", 25));
  // Finalized while the rebuild ran: the operation survives and the export stays dirty.
  ASSERT_OK(reset_patent_export_dirty(db(), "d", 1, 20));
  EXPECT_TRUE(must(query_patent_export_dirty(db())));
  EXPECT_EQ(operation_ids(), (std::vector<std::string>{"during"}));
  EXPECT_EQ(must(query_patent_export_version(db())), 1);
  // Start time 30 is past the remaining operation's 25, so it is purged and nothing keeps the
  // export dirty any more.
  ASSERT_OK(reset_patent_export_dirty(db(), "d", 2, 30));
  EXPECT_FALSE(must(query_patent_export_dirty(db())));
  EXPECT_TRUE(operation_ids().empty());
  // metadata that is not an object: updated_at only.
  ASSERT_OK(db().execute("UPDATE databases SET doc = '{\"metadata\":5,\"updated_at\":1}'"));
  ASSERT_OK(reset_patent_export_dirty(db(), "d", 3, 30));
  EXPECT_EQ(one(db(), "SELECT doc ->> '$.metadata' FROM databases"), "5");
  EXPECT_NE(one(db(), "SELECT doc ->> '$.updated_at' FROM databases"), "1");
}

TEST_F(ExportTest, RecordsForRebuildAndCorpusStates) {
  ASSERT_OK(db().execute_batch(R"sql(
    INSERT INTO papers (id, added_at, doc) VALUES ('p2', 1, '{"t":2}'), ('p1', 1, NULL), ('p3', 1, 'bad');
    INSERT INTO patents (pub, added_at) VALUES ('EP1', 1), ('EP2', 1), ('EP3', 1), ('EP4', 1);
  )sql"));
  // Records come in insertion order, p2 before p1, not by id. A NULL document and one that does
  // not parse both give null, so one bad row does not stop the rebuild.
  auto records = must(load_records_for_rebuild(db(), std::string("paper")));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].first, "p2");
  EXPECT_EQ(records[0].second, Json::parse(R"({"t":2})"));
  EXPECT_TRUE(records[1].second.is_null());
  EXPECT_TRUE(records[2].second.is_null());
  EXPECT_FALSE(load_records_for_rebuild(db(), std::string("patent")).ok());

  EXPECT_EQ(must(query_pending_patents(db())).size(), 4u);
  // The lists mean cached, missing and unreadable, in that order. An unknown publication such as
  // NOPE is passed over without an error, and EP4, which is in no list, stays pending.
  ASSERT_OK(set_patent_corpus_state(db(), {"EP1", "NOPE"}, {"EP2"}, {"EP3"}));
  EXPECT_EQ(rows(db(), "SELECT corpus FROM patents ORDER BY seq"),
            (std::vector<std::string>{"cached", "missing", "unreadable", "pending"}));
  EXPECT_EQ(must(query_pending_patents(db())), (std::vector<std::string>{"EP4"}));
}

TEST_F(ExportTest, CorpusStatesAreAllOrNothing) {
  ASSERT_OK(db().execute_batch(R"sql(
    INSERT INTO patents (pub, added_at) VALUES ('EP1', 1), ('EP2', 1);
    CREATE TRIGGER refuse BEFORE UPDATE OF corpus ON patents WHEN NEW.pub = 'EP2'
      BEGIN SELECT RAISE(ABORT, 'refused'); END;
  )sql"));
  // The trigger refuses EP2 after EP1 was given as cached. Both must still be pending, since a
  // partial update would drop EP1 from the pending patents although the call failed.
  auto failed = set_patent_corpus_state(db(), {"EP1"}, {"EP2"}, {});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind, StoreError::Kind::Sqlite);
  EXPECT_EQ(rows(db(), "SELECT corpus FROM patents ORDER BY seq"), (std::vector<std::string>{"pending", "pending"}));
}

TEST_F(ExportTest, CountsIgnoreTrashedRecords) {
  auto registry = must(sqlite::Connection::open(dir_ / "registry.sqlite"));
  ASSERT_OK(registry.execute_batch(R"sql(
    CREATE TABLE databases (id TEXT PRIMARY KEY, numPatents INTEGER, numProducts INTEGER, numPapers INTEGER,
                            numStandards INTEGER, updated_at INTEGER);
    INSERT INTO databases VALUES ('d', 0, 0, 0, 0, 1);
  )sql"));
  ASSERT_OK(db().execute_batch(R"sql(
    INSERT INTO patents (pub, added_at, deletedAt) VALUES ('EP1', 1, NULL), ('EP2', 1, 5), ('EP3', 1, NULL);
    INSERT INTO products VALUES ('a', '{}'), ('b', '{"deletedAt":3}');
    INSERT INTO standards (id, added_at) VALUES ('s', 1);
  )sql"));
  // The counts go to two places, the document's metadata and the registry row. Patents are marked
  // as trashed in a column but products inside their document, so EP2 and b are left out, giving 2
  // and 1.
  ASSERT_OK(refresh_database_counts(db(), registry, "d"));
  EXPECT_EQ(one_json(db(), "SELECT doc -> '$.metadata.counts' FROM databases"),
            nlohmann::json::parse(R"({"patent":2,"product":1,"paper":0,"standard":1})"));
  auto statement = must(registry.prepare("SELECT numPatents || numProducts || numPapers || numStandards FROM databases"));
  EXPECT_EQ(must(statement.query_row({}, [](const sqlite::Row& r) { return r.text(0); })), "2101");
  EXPECT_EQ(must(count_rows(db(), "SELECT 41 + 1")), 42);
  // A query that returns no row is an error, not a count of 0.
  EXPECT_FALSE(count_rows(db(), "SELECT 1 WHERE 0").ok());
}

}  // namespace
}  // namespace store::localdb::testing
