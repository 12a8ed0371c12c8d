// Trash operations: stamps, creating and merging trash operations, fragment indexes,
// the trash reads and stamp checks, and re-added records leaving the trash.
#include <gtest/gtest.h>

#include "store/localdb/trash.h"
#include "store/localdb/trash_reads.h"
#include "store/localdb/trash_withdraw.h"
#include "test_db.h"

namespace store::localdb::testing {
namespace {

// Runs the trash functions against a fresh database for each test and checks the operation
// documents and stamps they leave behind. Removals go through remove(), which first asks for a
// stamp and then records the operation under it, so removals of one step can share a stamp.
// WithdrawTest starts from one recorded operation over three patents and takes records back out.
// Documents come back with their stored member order, so key_sorted() re-parses one into a
// key-sorted value where member order must not decide a comparison.
nlohmann::json key_sorted(const Json& doc) { return nlohmann::json::parse(doc.dump()); }

Json page_trash(std::vector<std::string> pages) {
  // The list starts as an explicit array, so an empty argument gives [] and not null.
  Json trash = {{"kind", "page"}, {"pages", Json::array()}};
  for (auto& p : pages) trash["pages"].push_back(p);
  return trash;
}

class TrashTest : public ResearchDbTest {
 protected:
  // A removal in the mutation's order: stamp, then record the operation.
  void remove(const Json& trash, std::vector<std::string> names, std::optional<std::string> step, int64_t now,
              std::optional<std::string> page = std::nullopt) {
    // The lookup has to come before the recording: it returns the stamp of the step's open
    // operation, and now is just the fallback when there is none. The page narrows this lookup
    // alone; the recording reads its page from the trash document.
    int64_t stamp = must(trash_deleted_at_for_step(db(), trash["kind"].get<std::string>(), page, step, now));
    must_ok(record_trash_operation(db(), trash, names, stamp, step, std::nullopt));
  }
};

TEST_F(TrashTest, RemovalsOfOneStepMergeIntoOneOperation) {
  remove(page_trash({"p1"}), {"Alpha"}, "s", 100);
  // p1 is named a second time here, but the merged list holds it once, so the label below counts 2
  // pages and not 3.
  remove(page_trash({"p2", "p1"}), {"Beta"}, "s", 200);
  auto ops = operations();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(key_sorted(ops[0]["trash"]), nlohmann::json::parse(R"({"kind":"page","pages":["p1","p2"],"names":["Alpha","Beta"]})"));
  EXPECT_EQ(ops[0]["label"], "Delete 2 pages");
  // The second removal passed 200 but was given the 100 of the operation it joined, so both times
  // stay at the first removal.
  EXPECT_EQ(ops[0]["deletedAt"], 100);
  EXPECT_EQ(ops[0]["stackedAt"], 100);
  EXPECT_EQ(ops[0]["state"], "done");

  // Six names in all: five are kept, the count says six.
  for (int i = 3; i <= 6; ++i) remove(page_trash({"p" + std::to_string(i)}), {"N" + std::to_string(i)}, "s", 300);
  ops = operations();
  ASSERT_EQ(ops.size(), 1u);
  // Alpha, Beta and N3 to N6 make six names. As one of them is not stored, the 6 in the label
  // cannot be counted from this list.
  EXPECT_EQ(ops[0]["trash"]["names"].size(), 5u);
  EXPECT_EQ(ops[0]["label"], "Delete 6 pages");

  // Without a step every removal is its own operation, even with equal stamps.
  remove(page_trash({"q1"}), {"Q1"}, std::nullopt, 500);
  remove(page_trash({"q2"}), {"Q2"}, std::nullopt, 500);
  ops = operations();
  ASSERT_EQ(ops.size(), 3u);
  // operations() sorts by rowid, so index 0 is still the merged operation and index 1 is the
  // removal of q1.
  EXPECT_EQ(ops[1]["label"], "Delete page Q1");
  EXPECT_FALSE(ops[1].contains("step"));
}

TEST_F(TrashTest, ChartsOnTwoPagesAndRetiredOperationsGetTheirOwn) {
  Json on_a = {{"kind", "chart"}, {"charts", {"c1"}}, {"page", "A"}};
  Json on_b = {{"kind", "chart"}, {"charts", {"c2"}}, {"page", "B"}};
  remove(on_a, {}, "s", 10, "A");
  // Same step, other page: the chart operation of page A is no match, so the stamp falls back to
  // 20 and a second operation is opened.
  remove(on_b, {}, "s", 20, "B");
  EXPECT_EQ(operations().size(), 2u);
  // 99 is the fallback and must not come back, because page B has an open operation in this step,
  // stamped 20.
  EXPECT_EQ(must(trash_deleted_at_for_step(db(), "chart", "B", "s", 99)), 20);
  // Retired: no step any more, so a new removal in the step gets the fallback stamp.
  ASSERT_OK(db().execute("UPDATE operations SET doc = json_remove(doc, '$.step', '$.state', '$.stackedAt')"));
  EXPECT_EQ(must(trash_deleted_at_for_step(db(), "chart", "A", "s", 99)), 99);
  // A finalizing operation is never merged into.
  remove(page_trash({"x"}), {"X"}, "t", 30);
  ASSERT_OK(db().execute("UPDATE operations SET doc = json_set(doc, '$.finalizingAt', 40) WHERE doc ->> '$.step' = 't'"));
  // The operation of step t is stamped 30. With finalizingAt set the lookup passes over it and
  // returns the fallback 50.
  EXPECT_EQ(must(trash_deleted_at_for_step(db(), "page", std::nullopt, "t", 50)), 50);
}

TEST_F(TrashTest, MergedFragmentsGetTheirIndexBeforeTheFirstRemoval) {
  // A list of five columns: the first removal takes positions 1 and 3; the second takes
  // the entry now at position 1, which stood at position 2 before.
  auto fragment = [](const char* field, int64_t index, const char* id) {
    // The index is the entry's position at the time of its own removal, so indexes from two
    // removals do not refer to the same list until they are merged.
    return Json{{"page", "t"}, {"field", field}, {"index", index}, {"entry", {{"id", id}}}};
  };
  Json first = {{"kind", "attribute"}, {"attributes", {"b", "d"}},
                {"fragments", {fragment("columns", 1, "b"), fragment("columns", 3, "d")}}};
  Json second = {{"kind", "attribute"}, {"attributes", {"c"}},
                 {"fragments", {fragment("columns", 1, "c"), fragment("sorting", 0, "c")}}};
  remove(first, {"B", "D"}, "s", 10);
  remove(second, {"C"}, "s", 20);
  auto ops = operations();
  ASSERT_EQ(ops.size(), 1u);
  const Json& fragments = ops[0]["trash"]["fragments"];
  ASSERT_EQ(fragments.size(), 4u);
  // From a, b, c, d, e the first removal leaves a, c, e, where c stands at 1. The merge turns this
  // into 2 because b was taken from position 1 before it; d, taken from 3, lies behind c and adds
  // nothing.
  EXPECT_EQ(fragments[2]["index"], 2);
  EXPECT_EQ(fragments[3]["index"], 0);  // sorting keeps its index
  EXPECT_EQ(ops[0]["label"], "Delete 3 attributes");

  // Restoring in index order rebuilds the list of five.
  std::vector<std::pair<int64_t, std::string>> back;
  // The sorting fragment is left out, since its index 0 belongs to another field and would shift
  // the columns.
  for (const auto& f : fragments) {
    if (f["field"] == "columns") back.emplace_back(f["index"].get<int64_t>(), f["entry"]["id"].get<std::string>());
  }
  // Lower positions must be filled first: b goes in at 1, c at 2 and d at 3. Starting with d would
  // insert at 3 into a list of two, past its end.
  std::sort(back.begin(), back.end());
  std::vector<std::string> list = {"a", "e"};
  for (const auto& [index, id] : back) list.insert(list.begin() + index, id);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST_F(TrashTest, ReadsAndStampChecks) {
  ASSERT_OK(db().execute_batch(R"sql(
    INSERT INTO patents (pub, added_at, deletedAt) VALUES ('EP1', 1, 7), ('EP2', 1, 7), ('EP3', 1, 9), ('EP4', 1, NULL);
    INSERT INTO papers (id, added_at, deletedAt) VALUES ('P1', 1, 3);
    INSERT INTO pages VALUES ('float', '{"deletedAt":1.5}'), ('stamped', '{"deletedAt":7}'), ('live', '{}');
    INSERT INTO operations VALUES ('o2', '{"trash":{"kind":"patent","records":["EP2","GONE"]},"deletedAt":8}');
    INSERT INTO operations VALUES ('o1', '{"trash":{"kind":"patent","records":["EP1"]},"deletedAt":7,"finalizingAt":9}');
  )sql"));
  using Batches = std::vector<std::vector<std::string>>;
  // o2 was inserted first, yet the batch of o1 leads. A finalizing operation still counts, GONE is
  // listed without a row in patents, and EP3, stamped but named by no operation, follows in a
  // batch of its own. EP4 has no stamp and stays out.
  EXPECT_EQ(must(trashed_record_ids(db(), "patent")), (Batches{{"EP1"}, {"EP2", "GONE"}, {"EP3"}}));
  EXPECT_EQ(must(trashed_record_ids(db(), "paper")), (Batches{{"P1"}}));
  // A fractional stamp is enough to be listed here, although the stamp query below reports the
  // same page as live.
  EXPECT_EQ(must(trashed_doc_ids(db(), "pages")), (std::vector<std::string>{"float", "stamped"}));

  struct Case {
    const char* table;
    const char* id;
    StampRead expected;
  };
  // Patents and papers keep the stamp in a column, pages in the document. The 1.5 of the first
  // page is not an integer and reads as live, while a missing row is told apart from a live one.
  for (const Case& c : std::vector<Case>{{"pages", "float", StampRead::live()},
                                         {"pages", "stamped", StampRead::trashed(7)},
                                         {"pages", "missing", StampRead::not_found()},
                                         {"patents", "EP1", StampRead::trashed(7)},
                                         {"patents", "EP4", StampRead::live()},
                                         {"papers", "nope", StampRead::not_found()}}) {
    EXPECT_TRUE(must(query_stamp_deleted_at(db(), c.table, c.id)) == c.expected) << c.table << "/" << c.id;
  }
  // An unknown table name is an error, not a record that was not found.
  auto unknown = query_stamp_deleted_at(db(), "folders", "x");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), StoreError::io("unknown stamp table: folders"));

  EXPECT_TRUE(must(count_stamped_record(db(), 7, "patents", "EP1")));
  // The record is in the trash, but under 7; a stamp of 8 belongs to another removal and must not
  // match.
  EXPECT_FALSE(must(count_stamped_record(db(), 8, "patents", "EP1")));
  EXPECT_TRUE(must(count_stamped_record(db(), 7, "pages", "stamped")));
  EXPECT_FALSE(must(count_stamped_record(db(), 8, "pages", "stamped")));

  Json doc = Json::parse(R"({"trash":{"records":["a",1,"b"],"pages":"x"}})");
  // The reader is lenient: it skips the number between the two strings, and a member that is no
  // list, or is absent, gives an empty result.
  EXPECT_EQ(trash_list(doc, "records"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(trash_list(doc, "pages").empty());
  EXPECT_TRUE(trash_list(doc, "fragments").empty());

  ASSERT_OK(db().execute("INSERT INTO operations VALUES ('bad', '{\"trash\":{\"kind\":\"paper\",\"records\":[1]},\"deletedAt\":1}')"));
  // The batch read is strict where trash_list() is not: one record id that is a number fails the
  // whole read.
  auto bad = trashed_record_ids(db(), "paper");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind, StoreError::Kind::Io);
}

TEST_F(TrashTest, TrashedIdsComeInBatches) {
  Json records = Json::array();
  // One id more than a batch holds: S0 to S7999 fill the first and S8000 is left for the second,
  // so a single operation can be split.
  for (int i = 0; i < 8001; ++i) records.push_back("S" + std::to_string(i));
  Json doc = {{"trash", {{"kind", "standard"}, {"records", records}}}, {"deletedAt", 1}};
  ASSERT_OK(db().execute("INSERT INTO operations VALUES ('o', ?1)", {doc.dump()}));
  auto batches = must(trashed_record_ids(db(), "standard"));
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].size(), 8000u);
  EXPECT_EQ(batches[1], (std::vector<std::string>{"S8000"}));
}

TEST_F(TrashTest, RecordPagesAreStampedOnce) {
  ASSERT_OK(db().execute_batch(R"sql(
    INSERT INTO pages VALUES ('r1', '{"type":"record","settings":{"record":"EP1"}}');
    INSERT INTO pages VALUES ('r2', '{"type":"record","settings":{"record":"EP1"},"deletedAt":3}');
    INSERT INTO pages VALUES ('r3', '{"type":"record","settings":{"record":"EP2"}}');
    INSERT INTO pages VALUES ('t', '{"type":"table","settings":{"record":"EP1"}}');
  )sql"));
  // Page r2 is found although it is stamped already; t names the same record but is a table, not a
  // record page.
  EXPECT_EQ(must(record_pages(db(), "EP1")), (std::vector<std::string>{"r1", "r2"}));
  // The result names the pages stamped by this call. r2 is missing from it and keeps its 3, the
  // mark of an earlier removal.
  EXPECT_EQ(must(remove_record_pages(db(), {"EP1", "EP2"}, 9)), (std::vector<std::string>{"r1", "r3"}));
  EXPECT_EQ(one(db(), "SELECT doc ->> '$.deletedAt' FROM pages WHERE id = 'r2'"), "3");
}

class WithdrawTest : public TrashTest {
 protected:
  void SetUp() override {
    // The base has to run first, because db() dereferences the connection that it opens.
    TrashTest::SetUp();
    ASSERT_OK(db().execute_batch(R"sql(
      INSERT INTO patents (pub, added_at, deletedAt) VALUES ('A', 1, 50), ('B', 1, 50), ('C', 1, 50);
      INSERT INTO pages VALUES ('ra', '{"type":"record","settings":{"record":"A"},"deletedAt":50}');
      INSERT INTO pages VALUES ('rb', '{"type":"record","settings":{"record":"B"},"deletedAt":40}');
      INSERT INTO pages VALUES ('t', '{"type":"table","settings":{"columns":[{"id":"x"}],"filters":[{"columnId":"A","v":1}]}}');
    )sql"));
    // Three fragments belong to A and one to B. The column index 2 lies beyond the single column
    // page t has now, and the filter of A is already on the page, so putting A back meets both
    // cases.
    Json trash = Json::parse(R"({"kind":"patent","records":["A","B","C"],"pages":["ra"],"fragments":[
      {"page":"t","field":"columns","index":2,"entry":{"id":"A"}},
      {"page":"t","field":"filters","index":0,"entry":{"columnId":"A","v":1}},
      {"page":"t","field":"sorting","index":0,"entry":{"attribute":"A"}},
      {"page":"t","field":"columns","index":0,"entry":{"id":"B"}}]})");
    must_ok(record_trash_operation(db(), trash, {"A", "B", "C"}, 50, "s", std::nullopt));
  }
};

TEST_F(WithdrawTest, ReAddingOneOfThreeShrinksTheOperation) {
  // Tracking is switched on first so that the next checks mean something: it must be on again
  // afterwards, and the rewrite of page t must have left no journal row.
  ASSERT_OK(set_tracking_enabled(db(), 1));
  ASSERT_OK(withdraw_records_from_trash(db(), "patent", {"A"}));
  EXPECT_EQ(one(db(), "SELECT enabled FROM tracking"), "1");
  EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM journal WHERE tbl = 'pages' AND id = 't'"), "0");
  auto ops = operations();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(key_sorted(ops[0]["trash"]["records"]), nlohmann::json::parse(R"(["B","C"])"));
  EXPECT_EQ(key_sorted(ops[0]["trash"]["names"]), nlohmann::json::parse(R"(["B","C"])"));
  // The emptied list stays in the document as [].
  EXPECT_EQ(ops[0]["trash"]["pages"], Json::array());
  // The fragments of A are used up; the one of B stays, as B is still in the trash.
  ASSERT_EQ(ops[0]["trash"]["fragments"].size(), 1u);
  EXPECT_EQ(ops[0]["trash"]["fragments"][0]["entry"]["id"], "B");
  EXPECT_EQ(ops[0]["label"], "Remove 2 patents");
  EXPECT_EQ(ops[0]["step"], "s");
  // The record page with the operation's stamp is back; the column returns at the end
  // of a list that is now shorter; the filter was there again and is not doubled; the
  // page had no sort, so the removed one comes back.
  EXPECT_EQ(one(db(), "SELECT doc ->> '$.deletedAt' FROM pages WHERE id = 'ra'"), "NULL");
  // Page rb carries 40 and not the operation's 50, so it was removed on another occasion and keeps
  // its stamp. B was not re-added either.
  EXPECT_EQ(one(db(), "SELECT doc ->> '$.deletedAt' FROM pages WHERE id = 'rb'"), "40");
  EXPECT_EQ(one_json(db(), "SELECT doc -> '$.settings' FROM pages WHERE id = 't'"),
            nlohmann::json::parse(
                R"({"columns":[{"id":"x"},{"id":"A"}],"filters":[{"columnId":"A","v":1}],"sorting":{"attribute":"A"}})"));
}

TEST_F(WithdrawTest, ReAddingAllRemovesTheOperation) {
  // When the last record leaves, the operation goes with it; the order of the ids plays no part.
  ASSERT_OK(withdraw_records_from_trash(db(), "patent", {"C", "B", "A"}));
  EXPECT_TRUE(operations().empty());
  // An empty id list succeeds, here with no operation left.
  ASSERT_OK(withdraw_records_from_trash(db(), "patent", {}));
}

TEST_F(WithdrawTest, ListedInTwoOperationsAndFloatStamps) {
  ASSERT_OK(db().execute(
      "INSERT INTO operations VALUES ('z', '{\"trash\":{\"kind\":\"patent\",\"records\":[\"A\",\"D\"]},\"deletedAt\":60.5}')"));
  // Page ra now carries neither the 50 of the first operation nor an integer stamp. The equal 60.5
  // in z does not bring it back.
  ASSERT_OK(db().execute("UPDATE pages SET doc = json_set(doc, '$.deletedAt', 60.5) WHERE id = 'ra'"));
  ASSERT_OK(withdraw_records_from_trash(db(), "patent", {"A"}));
  auto ops = operations();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[1]["trash"]["records"], Json::array({"D"}));
  // z stores no names, so its label shows the record id.
  EXPECT_EQ(ops[1]["label"], "Remove patent D");
  EXPECT_EQ(one(db(), "SELECT doc ->> '$.deletedAt' = 60.5 FROM pages WHERE id = 'ra'"), "1");
}

}  // namespace
}  // namespace store::localdb::testing
