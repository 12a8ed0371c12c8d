// Capturing the journal into operation documents: net images, skip rules, limits.
#include <gtest/gtest.h>

#include "store/localdb/documents.h"
#include "test_db.h"

namespace store::localdb::testing {
namespace {

// The seed rows are written directly and not through tracked(), so they form the state before a
// change and do not show up as operations themselves.
class CaptureTest : public ResearchDbTest {
 protected:
  void SetUp() override {
    ResearchDbTest::SetUp();
    ASSERT_OK(db().execute_batch(R"sql(
      INSERT INTO databases (id, doc) VALUES ('d', '{"_id":"d","name":"Old","updated_at":1}');
      INSERT INTO pages (id, doc) VALUES ('p', '{"_id":"p","name":"P","updated_at":1}');
      INSERT INTO patents (pub, added_at) VALUES ('EP1', 5);
    )sql"));
  }
};

// Only the net effect of the step counts. The database row changes twice but gives one image from
// Old to New, without Mid. The chart is added and removed again, the page differs only in
// updated_at, and EP1 only goes to the trash, so none of these gives an image. EP2 is new and has
// a null before; the snapshot is listed under docs instead of images.
TEST_F(CaptureTest, ScriptedChangeGivesTheOperationDocument) {
  ASSERT_OK(tracked(
      "step-1",
      [](ResearchDbConnection& c) {
        return c.execute_batch(R"sql(
          UPDATE databases SET doc = '{"_id":"d","name":"Mid","updated_at":2}';
          INSERT INTO patents (pub, added_at) VALUES ('EP2', 7);
          UPDATE databases SET doc = '{"updated_at":3,"name":"New","_id":"d"}';
          INSERT INTO charts (id, page, doc) VALUES ('c', 'p', '{"x":1}');
          DELETE FROM charts WHERE id = 'c';
          UPDATE pages SET doc = '{"_id":"p","name":"P","updated_at":9}';
          UPDATE patents SET deletedAt = 4 WHERE pub = 'EP1';
          INSERT INTO snapshots VALUES ('p', 1, '{}');
        )sql");
      },
      std::string("agent-7"), 5000));
  auto ops = operations();
  ASSERT_EQ(ops.size(), 1u);
  Json op = ops[0];
  EXPECT_EQ(op["_id"].get<std::string>().size(), 32u);
  EXPECT_EQ(op["_id"], Json(one(db(), "SELECT id FROM operations")));
  std::string stored = one(db(), "SELECT doc FROM operations");
  Json expected = Json::parse(R"({
    "step": "step-1", "state": "done", "stackedAt": 5000, "changedAt": 5000, "label": "",
    "agent": "agent-7",
    "images": [
      {"table": "databases", "id": "d",
       "before": {"_id":"d","name":"Old","updated_at":1},
       "after": {"updated_at":3,"name":"New","_id":"d"}},
      {"table": "patents", "id": "EP2", "before": null,
       "after": {"pub":"EP2","seq":2,"added_at":7,"corpus":"pending"}}
    ],
    "docs": [{"key":"p","version":1,"from":null,"head":null}]
  })");
  // The id differs from run to run, so it is copied into the expected document. The size is taken
  // out here and checked on its own below.
  expected["_id"] = op["_id"];
  Json sized = op;
  sized.erase("size");
  // Both sides are parsed again as plain json, which sorts the keys, so this comparison ignores
  // member order. The exact stored text is compared further down.
  EXPECT_EQ(nlohmann::json::parse(sized.dump()), nlohmann::json::parse(expected.dump()));
  // Stored canonically, with size = the length of the text written with size 0.
  Json zero = op;
  // The size does not count its own digits: if the text with size 0 had 400 bytes, the stored size
  // would be 400 and the stored text 402 bytes long.
  zero["size"] = 0;
  EXPECT_EQ(op["size"].get<int64_t>(), static_cast<int64_t>(must(doc_text(zero)).size()));
  EXPECT_EQ(stored, must(doc_text(op)));
  // Capturing also empties the journal, so the next step starts with only its own entries.
  EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM journal"), "0");
}

TEST_F(CaptureTest, NothingUndoableStoresNoOperation) {
  // The changes run one after another on the same database, so each starts from what the earlier
  // ones left. The page stays in the trash from the fourth on, and EP1 is already there when the
  // sixth deletes it.
  const char* const kChanges[] = {
      "UPDATE pages SET doc = doc",
      "UPDATE pages SET doc = '{\"_id\":\"p\",\"name\":\"P\",\"updated_at\":5}'",
      "UPDATE pages SET doc = '{\"updated_at\":1,\"_id\":\"p\",\"name\":\"P\"}'",  // same members, other order
      "UPDATE pages SET doc = json_set(doc, '$.deletedAt', 7)",
      "UPDATE patents SET deletedAt = 3",
      "DELETE FROM patents",
      "INSERT INTO products VALUES ('x', '{}'); DELETE FROM products WHERE id = 'x'",
      "UPDATE patents SET corpus = 'cached'",
  };
  for (const char* change : kChanges) {
    SCOPED_TRACE(change);
    ASSERT_OK(tracked_sql("s", change));
    EXPECT_TRUE(operations().empty());
  }
}

TEST_F(CaptureTest, ExactMemberComparison) {
  // A null member that appears, or 1 that becomes 1.0, is a change.
  ASSERT_OK(tracked_sql("s", "UPDATE pages SET doc = '{\"_id\":\"p\",\"name\":\"P\",\"updated_at\":1,\"g\":null}'"));
  ASSERT_OK(tracked_sql("s", "UPDATE databases SET doc = '{\"_id\":\"d\",\"name\":\"Old\",\"updated_at\":1.0}'"));
  ASSERT_OK(tracked_sql("s", "UPDATE pages SET doc = '{\"_id\":\"p\",\"name\":\"P\",\"updated_at\":1,\"g\":1.0}'"));
  // Three statements, two operations. The first adds g as null and the third turns that null into
  // 1.0; the second touches only updated_at, which does not count as a change.
  EXPECT_EQ(operations().size(), 2u);
}

TEST_F(CaptureTest, RecordRestoredFromTrashYieldsAnImage) {
  // Put in the trash outside tracked(), so that the restore is the only change captured. Unlike
  // moving a record to the trash, bringing it back can be undone and gives an image.
  ASSERT_OK(db().execute("UPDATE patents SET deletedAt = 3"));
  ASSERT_OK(tracked_sql("s", "UPDATE patents SET deletedAt = NULL"));
  auto ops = operations();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(ops[0]["images"][0]["before"].dump()),
            nlohmann::json::parse(R"({"pub":"EP1","seq":1,"added_at":5,"corpus":"pending","deletedAt":3})"));
  // The cleared deletedAt is left out of the after image and not written as null, since members
  // are compared exactly.
  EXPECT_EQ(nlohmann::json::parse(ops[0]["images"][0]["after"].dump()),
            nlohmann::json::parse(R"({"pub":"EP1","seq":1,"added_at":5,"corpus":"pending"})"));
}

TEST_F(CaptureTest, SnapshotRewriteOverflows) {
  ASSERT_OK(db().execute("INSERT INTO snapshots VALUES ('n', 1, '{}')"));
  // Changing or deleting a stored snapshot marks the whole operation as overflowed and drops its
  // images, even that of the page changed in the same step. In the second round the page is
  // already '{}' and does not change, yet the operation is still stored.
  for (const char* change : {"UPDATE snapshots SET content = '[]'", "DELETE FROM snapshots"}) {
    ASSERT_OK(tracked_sql("s", std::string(change) + "; UPDATE pages SET doc = '{}'"));
  }
  auto ops = operations();
  ASSERT_EQ(ops.size(), 2u);
  for (const auto& op : ops) {
    EXPECT_EQ(op["overflow"], true);
    EXPECT_EQ(op["images"], Json::array());
    EXPECT_EQ(op["docs"], Json::array());
  }
  // Without an agent the member is absent, not null.
  EXPECT_FALSE(ops[0].contains("agent"));
}

// Fills step s up to its limit with bare documents. The count is per step, so the change under
// "other" keeps its image, while the next one under s is stored with the overflow flag and no
// images.
TEST_F(CaptureTest, OperationsPerStepLimit) {
  auto tx = must(db().transaction());
  for (int i = 0; i < kMaxOperationsPerStep; ++i) {
    ASSERT_OK(db().execute("INSERT INTO operations VALUES (?1, json_object('step', 's'))", {"o" + std::to_string(i)}));
  }
  ASSERT_OK(tx.commit());
  ASSERT_OK(tracked_sql("other", "UPDATE pages SET doc = '{\"a\":1}'"));
  ASSERT_OK(tracked_sql("s", "UPDATE pages SET doc = '{\"a\":2}'"));
  // The filler documents have no state, so the filter on 'done' leaves just the two captured
  // operations. In SQL text a true overflow reads as 1 and a missing one as '-'.
  auto ops = rows(db(), "SELECT doc ->> '$.step' || ' ' || COALESCE(doc ->> '$.overflow', '-') || ' ' || "
                        "json_array_length(doc, '$.images') FROM operations WHERE doc ->> '$.state' = 'done' ORDER BY rowid");
  EXPECT_EQ(ops, (std::vector<std::string>{"other - 1", "s 1 0"}));
}

TEST_F(CaptureTest, EntryLimit) {
  // For 4000 the step writes 3999 products and 1 snapshot, which is exactly 4000 entries; the
  // patent comes on top, giving 4000 images and 1 doc. For 4001 there are 4000 products and 1
  // snapshot, one entry too many, so both lists end up empty.
  for (int count : {4000, 4001}) {
    SCOPED_TRACE(count);
    ASSERT_OK(tracked(std::to_string(count), [&](ResearchDbConnection& c) -> Result<void> {
      // Record images do not count toward the entries.
      TRY_VOID(c.execute("INSERT INTO patents (pub, added_at) VALUES (?1, 1)", {"X" + std::to_string(count)}));
      for (int i = 0; i < count - 1; ++i) {
        TRY_VOID(c.execute_cached("INSERT INTO products VALUES (?1, '{}')", {std::to_string(count) + "-" + std::to_string(i)}));
      }
      TRY_VOID(c.execute("INSERT INTO snapshots VALUES (?1, 1, '{}')", {std::to_string(count)}));
      return base::Ok();
    }));
  }
  EXPECT_EQ(rows(db(), "SELECT doc ->> '$.step' || ' ' || COALESCE(doc ->> '$.overflow', '-') || ' ' || "
                       "json_array_length(doc, '$.images') || ' ' || json_array_length(doc, '$.docs') "
                       "FROM operations ORDER BY doc ->> '$.step'"),
            (std::vector<std::string>{"4000 - 4000 1", "4001 1 0 0"}));
}

TEST_F(CaptureTest, ByteLimit) {
  // Before and after texts count: two documents of 1 MiB before and after: 4 MiB
  // exactly stays complete, one byte more overflows.
  const int64_t kHalf = kMaxOperationJournalBytes / 4;
  auto doc_of = [](int64_t bytes, char fill) {
    std::string text = "{\"t\":\"";
    // The wrapper takes 6 characters in front and 2 behind, so the filling is 8 shorter and the
    // text has exactly the size asked for.
    text += std::string(static_cast<std::size_t>(bytes) - 8, fill);
    text += "\"}";
    return text;
  };
  for (int extra : {0, 1}) {
    SCOPED_TRACE(extra);
    // The rows are reset outside tracked(), so only the two updates inside the step add to the
    // byte count.
    ASSERT_OK(db().execute_batch("DELETE FROM products"));
    ASSERT_OK(db().execute("INSERT INTO products VALUES ('a', ?1)", {doc_of(kHalf, 'a')}));
    ASSERT_OK(db().execute("INSERT INTO products VALUES ('b', ?1)", {doc_of(kHalf, 'b')}));
    ASSERT_OK(tracked("b" + std::to_string(extra), [&](ResearchDbConnection& c) -> Result<void> {
      // Two before texts and two after texts of a quarter of the limit each add up to the limit
      // exactly; the extra byte in the second update goes over it. Each fill letter differs from
      // the one it replaces, so both updates are real changes.
      TRY_VOID(c.execute("UPDATE products SET doc = ?1 WHERE id = 'a'", {doc_of(kHalf, 'c')}));
      TRY_VOID(c.execute("UPDATE products SET doc = ?1 WHERE id = 'b'", {doc_of(kHalf + extra, 'd')}));
      return base::Ok();
    }));
  }
  EXPECT_EQ(rows(db(), "SELECT COALESCE(doc ->> '$.overflow', '-') || ' ' || json_array_length(doc, '$.images') "
                       "FROM operations ORDER BY doc ->> '$.step'"),
            (std::vector<std::string>{"- 2", "1 0"}));
}

TEST_F(CaptureTest, FailedMutationRollsBackJournalAndFlag) {
  auto result = tracked("s", [](ResearchDbConnection& c) -> Result<void> {
    TRY_VOID(c.execute("UPDATE pages SET doc = '{}'"));
    // The write above has already happened when the error is returned, so the step has something
    // to roll back.
    return base::Err(StoreError::io("refused"));
  });
  ASSERT_FALSE(result.ok());
  // The three digits are the journal rows, the tracking flag and the operations: nothing is left
  // over and tracking is off again.
  EXPECT_EQ(one(db(), "SELECT (SELECT COUNT(*) FROM journal) || (SELECT enabled FROM tracking) || "
                      "(SELECT COUNT(*) FROM operations)"),
            "000");
}

TEST_F(CaptureTest, MalformedJournalTextIsAnIoError) {
  // The entry is written by hand and the capture called directly, because the text has to be one
  // that does not parse. It must come back as an error result of kind Io.
  ASSERT_OK(db().execute("INSERT INTO journal (tbl, id, before, after) VALUES ('pages', 'p', NULL, 'not json')"));
  auto result = capture_journal_operation(db(), "s", std::nullopt, 1);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, StoreError::Kind::Io);
}

}  // namespace
}  // namespace store::localdb::testing
