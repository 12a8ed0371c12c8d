// The change journal: which SQL changes leave which journal rows.
#include <gtest/gtest.h>

#include "test_db.h"

namespace store::localdb::testing {
namespace {

// One case is one transaction in JournalRowsOfSqlChanges: setup runs with the flag at 0, change
// with the flag at 1, and rows must then equal the whole journal in seq order. An empty rows list
// means the change must leave no journal row at all.
struct JournalCase {
  const char* name;
  const char* setup;  // run with tracking off
  const char* change;  // run with tracking on
  std::vector<std::string> rows;  // "tbl|id|before|after"
};

// The expected before images are built from these rows, so the two must change together. EP1 is
// the only patent here and takes seq 1, which is why the "record insert" case expects EP2 with seq
// 2.
const char* const kSeed = R"sql(
  INSERT INTO databases (id, doc) VALUES ('d', '{"n":1}');
  INSERT INTO pages (id, doc) VALUES ('p', '{"a":1}');
  INSERT INTO patents (pub, added_at) VALUES ('EP1', 5);
  INSERT INTO papers (id, added_at, doc) VALUES ('P1', 6, '{}');
)sql";

// Document tables journal the doc text itself, even when an update leaves it equal. Patents,
// papers and standards journal a JSON object of their columns without doc, and the updates here
// that touch only corpus, added_at or doc leave no row, while a change of deletedAt does. An
// inserted snapshot records from and head, both null when no earlier one exists; over version 1
// with a two-step delta at 1, inserting version 3 gives from 1 and head 3.
const std::vector<JournalCase> kCases = {
    {"document insert", "", "INSERT INTO charts (id, page, doc) VALUES ('c', 'p', '{\"x\":1}')",
     {"charts|c|NULL|{\"x\":1}"}},
    {"document update", "", "UPDATE pages SET doc = '{\"a\":2}' WHERE id = 'p'", {"pages|p|{\"a\":1}|{\"a\":2}"}},
    {"same doc is still journaled", "", "UPDATE pages SET doc = doc", {"pages|p|{\"a\":1}|{\"a\":1}"}},
    {"document delete", "", "DELETE FROM pages WHERE id = 'p'", {"pages|p|{\"a\":1}|NULL"}},
    {"values table", "", "INSERT INTO \"values\" VALUES ('v', 'EP1', 'a', '{}')", {"values|v|NULL|{}"}},
    {"export flags are not journaled", "", "UPDATE databases SET patentExportDirty = 0, paperExportDirty = 3", {}},
    {"record insert", "", "INSERT INTO patents (pub, added_at) VALUES ('EP2', 7)",
     {R"(patents|EP2|NULL|{"pub":"EP2","seq":2,"added_at":7,"corpus":"pending","deletedAt":null})"}},
    {"corpus alone is not journaled", "", "UPDATE patents SET corpus = 'cached'", {}},
    {"added_at alone is not journaled", "", "UPDATE papers SET added_at = 9, doc = '{\"t\":1}'", {}},
    {"record trashed", "", "UPDATE patents SET deletedAt = 9",
     {R"(patents|EP1|{"pub":"EP1","seq":1,"added_at":5,"corpus":"pending","deletedAt":null}|{"pub":"EP1","seq":1,"added_at":5,"corpus":"pending","deletedAt":9})"}},
    {"record restored", "UPDATE papers SET deletedAt = 3", "UPDATE papers SET deletedAt = NULL",
     {R"(papers|P1|{"id":"P1","seq":1,"added_at":6,"corpus":"pending","deletedAt":3}|{"id":"P1","seq":1,"added_at":6,"corpus":"pending","deletedAt":null})"}},
    {"record delete", "", "DELETE FROM patents",
     {R"(patents|EP1|{"pub":"EP1","seq":1,"added_at":5,"corpus":"pending","deletedAt":null}|NULL)"}},
    {"standards", "", "INSERT INTO standards (id, added_at) VALUES ('S1', 1)",
     {R"(standards|S1|NULL|{"id":"S1","seq":1,"added_at":1,"corpus":"pending","deletedAt":null})"}},
    {"first snapshot", "", "INSERT INTO snapshots VALUES ('n', 1, '{}')",
     {R"(snapshots|n|NULL|{"version":1,"from":null,"head":null})"}},
    {"later snapshot over deltas",
     "INSERT INTO snapshots VALUES ('n', 1, '{}'); INSERT INTO deltas VALUES ('n', 1, 'c', '[\"a\",\"b\"]');",
     "INSERT INTO snapshots VALUES ('n', 3, '{}')", {R"(snapshots|n|NULL|{"version":3,"from":1,"head":3})"}},
    {"snapshot rewrite", "INSERT INTO snapshots VALUES ('n', 1, '{}')", "UPDATE snapshots SET content = 'x'",
     {R"(snapshots|n|{"version":1}|{"version":1})"}},
    {"snapshot delete", "INSERT INTO snapshots VALUES ('n', 1, '{}')", "DELETE FROM snapshots",
     {R"(snapshots|n|{"version":1}|NULL)"}},
    {"untracked tables", "",
     "INSERT INTO deltas VALUES ('n', 1, 'c', '[]'); INSERT INTO media VALUES ('k', 'n', 'm', x'00', 1, NULL);"
     "INSERT INTO agents VALUES ('a', NULL, 0, '{}'); INSERT INTO messages VALUES ('a', 1, 'm', '{}');"
     "INSERT INTO events VALUES ('e', 't', '{}'); INSERT INTO operations VALUES ('o', '{}');",
     {}},
    {"statement order", "",
     "UPDATE pages SET doc = '{\"a\":2}'; INSERT INTO products VALUES ('pr', '{}'); UPDATE pages SET doc = '{\"a\":3}'",
     {"pages|p|{\"a\":1}|{\"a\":2}", "products|pr|NULL|{}", "pages|p|{\"a\":2}|{\"a\":3}"}},
};

TEST_F(ResearchDbTest, JournalRowsOfSqlChanges) {
  ASSERT_OK(db().execute_batch(kSeed));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    {
      // The transaction needs a named variable that lives to the end of the block. Because each
      // case is undone, "record delete" can remove EP1 without disturbing the cases around it.
      auto tx = must(db().transaction());
      // Setup must come before the flag is set, or its own writes would show up in the result. In
      // "record restored" the deletedAt of 3 is written unseen, and only the step from 3 to null
      // is journaled.
      ASSERT_OK(db().execute_batch(c.setup));
      ASSERT_OK(set_tracking_enabled(db(), 1));
      ASSERT_OK(db().execute_batch(c.change));
      ASSERT_OK(set_tracking_enabled(db(), 0));
      // Ordering by seq makes the comparison check statement order too: the last case expects
      // pages, products, then pages again with {"a":2} as its before image.
      EXPECT_EQ(rows(db(), "SELECT tbl, id, before, after FROM journal ORDER BY seq"), c.rows);
    }
    // The transaction left uncommitted rolls back, taking the journal rows and the flag with it.
    EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM journal"), "0");
  }
}

TEST_F(ResearchDbTest, TrackingOffWritesNothing) {
  ASSERT_OK(db().execute_batch(kSeed));
  // Some changes fail on the seed (duplicate keys); what ran must leave nothing.
  for (const auto& c : kCases) (void)db().execute_batch(c.change);
  EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM journal"), "0");
  // Any value but 1 means off.
  ASSERT_OK(set_tracking_enabled(db(), 2));
  // The seed put a databases row in place, so the empty journal below is due to the flag and not
  // to an update that matched nothing.
  ASSERT_OK(db().execute("UPDATE databases SET doc = '{}'"));
  EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM journal"), "0");
}

TEST_F(ResearchDbTest, PauseRestoresThePreviousFlag) {
  // Both starting values are needed: resuming to a fixed 1 would fail the first pass, and leaving
  // the flag at 0 would fail the second.
  for (int64_t before : {0, 1}) {
    ASSERT_OK(set_tracking_enabled(db(), before));
    auto pause = must(TrackingPause::begin(db()));
    EXPECT_EQ(must(tracking_enabled(db())), 0);
    // Both passes write the same id, so a plain INSERT would fail on the second one.
    ASSERT_OK(db().execute("INSERT OR REPLACE INTO pages VALUES ('q', '{}')"));
    ASSERT_OK(pause.resume());
    EXPECT_EQ(must(tracking_enabled(db())), before);
  }
  EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM journal"), "0");
  // The flag lives in a table row. With that row gone, tracking_enabled reports an error rather
  // than treating the missing flag as off.
  ASSERT_OK(db().execute("DELETE FROM tracking"));
  auto missing = tracking_enabled(db());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "Query returned no rows");
}

}  // namespace
}  // namespace store::localdb::testing
