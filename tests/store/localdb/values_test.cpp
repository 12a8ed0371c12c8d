// Values and cells, the cell update, the legacy mapping plan, view settings and the
// shared mutation operations.
#include <gtest/gtest.h>

#include "store/localdb/cell_update.h"
#include "store/localdb/documents.h"
#include "store/localdb/legacy_mapping_plan.h"
#include "store/localdb/notes.h"
#include "store/localdb/query_docs.h"
#include "store/localdb/shared_ops.h"
#include "store/localdb/values.h"
#include "store/localdb/view_settings.h"
#include "test_db.h"

namespace store::localdb::testing {
namespace {

// Checks the writing of cells and the helpers around it, partly against a seeded database and
// partly on plain JSON. Cell tests go through set(), which hands the value to set_cell_value() and
// collects the ids of trashed note cells in trashed_. Plain values end up in the values table
// alone, while notes also get versions in snapshots and deltas. The other tests cover claim keys,
// the plan for legacy mappings, the clean-up of view settings, labels, sorting and renaming a
// database.
class ValuesTest : public ResearchDbTest {
 protected:
  void SetUp() override {
    ResearchDbTest::SetUp();
    // Each of attributes, products and patents has a live row and a trashed one, so a refusal can
    // be provoked on either side of a cell.
    ASSERT_OK(db().execute_batch(R"sql(
      INSERT INTO attributes VALUES ('num', 'patent', '{"name":"Count","type":"number"}');
      INSERT INTO attributes VALUES ('note', 'patent', '{"name":"Memo","type":"note"}');
      INSERT INTO attributes VALUES ('gone', 'patent', '{"name":"Old","type":"text","deletedAt":1}');
      INSERT INTO products VALUES ('pr', '{"name":"Widget"}');
      INSERT INTO products VALUES ('prx', '{"name":"X","deletedAt":2}');
      INSERT INTO patents (pub, added_at) VALUES ('EP1', 1);
      INSERT INTO patents (pub, added_at, deletedAt) VALUES ('EP9', 1, 5);
    )sql"));
  }
  // Passing nullopt clears the cell; JSON null would be a value.
  Result<void> set(const char* record, const char* attribute, std::optional<Json> value) {
    return set_cell_value(db(), "db1", "org1", record, attribute, value, trashed_);
  }
  // One object serves the calls of a test, so ids add up in it; 777 is the stamp a cleared note
  // cell receives.
  TrashedNotes trashed_{{}, 777};
};

TEST_F(ValuesTest, QueryDocsChecksParameters) {
  // The query needs two parameters and gets one. SQLite reads an unbound parameter as NULL, so
  // without the check the query would quietly find nothing.
  auto wrong = query_docs(db(), "SELECT doc FROM pages WHERE id = ?1 AND doc = ?2", {"a"});
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error(), StoreError::sqlite("Wrong number of parameters passed to query. Got 1, needed 2"));
  std::vector<sqlite::Param> params = {"patent"};
  // The trashed attribute is among the three: query_docs() adds no filter of its own.
  EXPECT_EQ(must(query_docs(db(), "SELECT doc FROM attributes WHERE object = ?1 ORDER BY id", params)).size(), 3u);
}

TEST_F(ValuesTest, PlainCellIsSetReplacedAndCleared) {
  ASSERT_OK(set("EP1", "num", Json(3)));
  // The id is kept to show below that a second write updates the row instead of replacing it.
  std::string id = one(db(), "SELECT id FROM \"values\"");
  Json first = one_json_ordered("SELECT doc FROM \"values\"");
  EXPECT_EQ(first["search"], "3");
  EXPECT_EQ(first["sorting"], 3);
  EXPECT_EQ(first["org"], "org1");
  ASSERT_OK(set("EP1", "num", Json("abc")));  // stored unchanged, without search or sorting
  Json second = one_json_ordered("SELECT doc FROM \"values\"");
  EXPECT_EQ(one(db(), "SELECT id FROM \"values\""), id);
  EXPECT_EQ(second["value"], "abc");
  // The value does not fit a number attribute, so the search text and sort key of the earlier 3
  // must go, or the cell would be found and sorted by a value it no longer has.
  EXPECT_FALSE(second.contains("search"));
  EXPECT_FALSE(second.contains("sorting"));
  EXPECT_EQ(must(query_cell_value_doc(db(), "EP1", "num"))->at("value"), "abc");
  // An empty array counts as clearing and deletes the row.
  ASSERT_OK(set("EP1", "num", Json::array()));
  EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM \"values\""), "0");
  ASSERT_OK(set("EP1", "num", std::nullopt));  // clearing an empty cell
  // An empty object does not count as empty and is stored. Ids without a row are accepted, unlike
  // the trashed ones in the next test.
  ASSERT_OK(set("UNKNOWN", "no-row", Json::object()));
  EXPECT_EQ(one(db(), "SELECT doc -> '$.value' || ' ' || COALESCE(doc ->> '$.search', '-') FROM \"values\""), "{} -");
}

TEST_F(ValuesTest, RefusalsWriteNothing) {
  struct Refusal {
    const char* record;
    const char* attribute;
    Json value;
    const char* message;
  };
  const Refusal kRefusals[] = {
      {"EP1", "gone", Json("x"), "Attribute gone not found."},
      {"prx", "num", Json(1), "Product prx not found."},
      {"EP9", "num", Json(1), "Patent EP9 not found."},
      {"EP1", "note", Json(5), "attribute note is a note and takes a string"},
  };
  for (const auto& r : kRefusals) {
    auto result = set(r.record, r.attribute, r.value);
    ASSERT_FALSE(result.ok());
    // The message names the side that is trashed, and a record is reported as a product or a
    // patent depending on where its row lies.
    EXPECT_EQ(result.error(), StoreError::io(r.message));
  }
  // The two counts are joined as text, so "00" means no cell and no snapshot. The refused note
  // value must fail before its cell is created.
  EXPECT_EQ(one(db(), "SELECT (SELECT COUNT(*) FROM \"values\") || (SELECT COUNT(*) FROM snapshots)"), "00");
}

TEST_F(ValuesTest, NoteCells) {
  ASSERT_OK(set("EP1", "note", Json("Hello\nworld")));
  std::string id = one(db(), "SELECT id FROM \"values\"");
  // A new note gets two versions: the empty document as 1 and the text as 2. Both are stored under
  // the id of the cell.
  EXPECT_EQ(rows(db(), "SELECT version FROM snapshots WHERE key = '" + id + "' ORDER BY version"),
            (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(one(db(), "SELECT content FROM snapshots WHERE version = 1"), std::string(kEmptyNoteDoc));
  Json doc = one_json_ordered("SELECT doc FROM \"values\"");
  // The note member repeats the cell's own id. The line break leaves no separator in the summary,
  // hence "Helloworld".
  EXPECT_EQ(doc["value"].dump(), Json({{"note", id}, {"summary", "Helloworld"}}).dump());
  EXPECT_TRUE(must(count_note_cells(db(), "EP1", "note")));
  // The plain lookup does not return note cells, so the two ways of reading a cell must not be
  // swapped.
  EXPECT_FALSE(must(query_cell_value_doc(db(), "EP1", "note")).has_value());
  // The snapshots end at 2 and this delta counts as one more version, so the next text is stored
  // as 4 and the delta is gone afterwards.
  ASSERT_OK(db().execute("INSERT INTO deltas VALUES (?1, 2, 'c', '[\"s\"]')", {id}));
  ASSERT_OK(set("EP1", "note", Json("Again")));
  EXPECT_EQ(one(db(), "SELECT MAX(version) || ' ' || (SELECT COUNT(*) FROM deltas) FROM snapshots"), "4 0");
  // Clearing trashes the cell once and keeps its history.
  ASSERT_OK(set("EP1", "note", Json("")));
  // The second clearing finds no live cell, so the id is not collected twice.
  ASSERT_OK(set("EP1", "note", std::nullopt));
  EXPECT_EQ(trashed_.ids, std::vector<std::string>{id});
  EXPECT_EQ(one(db(), "SELECT doc ->> '$.deletedAt' FROM \"values\""), "777");
  // These are versions 1, 2 and 4; the delta did not leave a snapshot of its own.
  EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM snapshots"), "3");
  // A plain cell keeps its id when its column became a note column.
  ASSERT_OK(db().execute("INSERT INTO \"values\" VALUES ('plain', 'EP1', 'note', '{\"value\":\"x\"}')"));
  // The trashed note of the same record and attribute is passed over and the live plain cell is
  // taken.
  EXPECT_EQ(must(ensure_note_cell(db(), "db1", "", "EP1", "note")), "plain");
  ASSERT_OK(set("EP1", "note", Json("Now a note")));
  EXPECT_EQ(one(db(), "SELECT doc ->> '$.value.note' FROM \"values\" WHERE id = 'plain'"), "plain");
}

TEST_F(ValuesTest, NoteCellLookupFailuresPropagate) {
  // A read that fails for another reason than "no row" must not lead to a second
  // live cell beside the unreadable one.
  ASSERT_OK(db().execute("INSERT INTO \"values\" VALUES ('v', 'EP1', 'num', '{\"value\":1}')"));
  // The byte 0xff cannot occur in UTF-8, so the row still matches by record and attribute while
  // its id cannot be read as text.
  ASSERT_OK(db().execute("UPDATE \"values\" SET id = CAST(x'ff' AS TEXT)"));
  auto note = ensure_note_cell(db(), "db1", "", "EP1", "num");
  ASSERT_FALSE(note.ok());
  EXPECT_EQ(note.error().kind, StoreError::Kind::Sqlite);
  auto plain = set("EP1", "num", Json(2));
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error().kind, StoreError::Kind::Sqlite);
  EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM \"values\""), "1");
}

TEST_F(ValuesTest, NoteSummary) {
  Json long_note = Json::parse(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text"}]}]})");
  long_note["content"][0]["content"][0]["text"] = std::string(300, 'x') ;
  // 300 characters are cut to 280.
  EXPECT_EQ(note_summary(long_note), std::string(280, 'x'));
  Json gaps = Json::parse(R"({"type":"doc","content":[{"type":"paragraph"},{"type":"paragraph","content":[{"type":"text","text":"A"}]},
    {"type":"paragraph"},{"type":"paragraph"},{"type":"paragraph","content":[{"type":"text","text":"B"}]},{"type":"paragraph"}]})");
  // Empty paragraphs at the start, in the middle and at the end add no line breaks.
  EXPECT_EQ(note_summary(gaps), "A\nB");
  Json multibyte = long_note;
  multibyte["content"][0]["content"][0]["text"] = std::string(300 / 2 * 2, ' ') + [] { std::string s; for (int i = 0; i < 300; ++i) s += "é"; return s; }();
  // The limit counts characters and not bytes: 280 letters of two bytes each give 560. The 300
  // leading spaces are trimmed before the cut, or they would fill the summary by themselves.
  EXPECT_EQ(note_summary(multibyte).size(), 280u * 2);
  auto missing = refresh_note_summary(db(), "nope", gaps);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), StoreError::io("doc not found: values/nope"));
}

TEST(ClaimValues, KeysAndTests) {
  Json source = Json::parse(R"({"dependsOn":[2,"3",4.5,5,18446744073709551615]})");
  // The string, the fraction 4.5 and the last number, which is too large for a signed 64-bit
  // integer, are dropped, leaving 2 and 5.
  EXPECT_EQ(claim_key_object(std::nullopt, "product", 7, source).dump(), R"({"kind":"product","claim":7,"dependsOn":[2,5]})");
  // If no entry survives, the member is left out instead of being written as [].
  EXPECT_EQ(claim_key_object(std::nullopt, "patent", 1, Json::parse(R"({"dependsOn":["x"]})")).dump(),
            R"({"kind":"patent","claim":1})");
  // An existing key is returned as it is, whatever kind, number and source are passed.
  EXPECT_EQ(claim_key_object(Json("kept"), "patent", 1, source), Json("kept"));
  EXPECT_EQ(claim_key_with_number(std::nullopt, "paper", 3).dump(), R"({"kind":"paper","claim":3})");
  Json claim_doc = Json::parse(R"({"value":{"kind":"product","claim":2.0}})");
  EXPECT_TRUE(doc_is_claim_value(claim_doc));
  EXPECT_FALSE(doc_is_claim_value(Json::parse(R"({"value":{"kind":"thing","claim":2}})")));
  EXPECT_FALSE(doc_is_claim_value(Json::parse(R"({"value":"x"})")));
  // Both hold claim two, but the integer 2 and the float 2.0 do not match here, although 2.0 is
  // accepted as a claim value above.
  EXPECT_FALSE(value_matches_kind_and_claim(Json::parse(R"({"kind":"product","claim":2})"), claim_doc));
  EXPECT_TRUE(value_matches_kind_and_claim(Json::parse(R"({"kind":"product","claim":2.0})"), claim_doc));
  EXPECT_FALSE(value_matches_kind_and_claim(Json("x"), claim_doc));
}

TEST_F(ValuesTest, LegacyMappingPlan) {
  // Row s mixes the cases: claim 1 appears twice, "2" is a string, 3 and 4 are dropped, 5 has an
  // empty dropped mark, 6 already has a cell of its own and 7 is plain. The snapshots and deltas
  // decide which note keys exist for 5 and 7.
  ASSERT_OK(db().execute_batch(R"sql(
    INSERT INTO "values" VALUES ('t', 'EP1', 'EP7', '{"target":{"kind":"patent"}}');
    INSERT INTO "values" VALUES ('n', 'EP1', 'att', '{"value":{"summaries":[{"claim":1}]}}');
    INSERT INTO "values" VALUES ('s', 'EP1', 'pr', '{"value":{"summaries":[{"claim":1},{"claim":1,"x":2},{"claim":"2"},
      {"claim":3,"dropped":true},{"claim":4,"dropped":"duplicate"},{"claim":5,"dropped":""},{"claim":6},{"claim":7}]}}');
    INSERT INTO "values" VALUES ('c6', 'EP1', 'pr', '{"value":{"kind":"product","claim":6},"deletedAt":1}');
    INSERT INTO snapshots VALUES ('pr:EP1:5', 1, '{}');
    INSERT INTO deltas VALUES ('s:5', 1, 'c', '[]');
    INSERT INTO deltas VALUES ('s:7', 1, 'c', '[]');
  )sql"));
  auto plans = must(plan_legacy_mapping_claims(db()));
  // Row t gets a plan from its target alone, without claims. Row n has summaries, but its
  // attribute att leads to no kind, so it gets none.
  ASSERT_EQ(plans.size(), 2u);
  EXPECT_EQ(plans[0].id, "t");
  EXPECT_EQ(plans[0].kind, "patent");
  EXPECT_TRUE(plans[0].claims.empty());
  EXPECT_TRUE(plans[0].stale_keys.empty());
  const auto& s = plans[1];
  EXPECT_EQ(s.kind, "product");
  // Claims 1, 5 and 7 remain. Claim 6 is left out even though its own cell is in the trash, and
  // the empty mark on 5 does not count as dropped.
  ASSERT_EQ(s.claims.size(), 3u);
  EXPECT_EQ(s.claims[0].claim, 1);
  // The first of the two entries for claim 1 wins, as the one with x is gone.
  EXPECT_EQ(s.claims[0].entry.dump(), R"({"claim":1})");
  EXPECT_EQ(s.claims[0].note_key, std::nullopt);
  EXPECT_EQ(s.claims[1].claim, 5);
  // Claim 5 has content under both keys, and the one built from attribute and record is preferred;
  // s:5 turns stale.
  EXPECT_EQ(s.claims[1].note_key, "pr:EP1:5");
  // Here just the key built from the cell id has content, so it is used and pr:EP1:7 turns stale.
  EXPECT_EQ(s.claims[2].note_key, "s:7");
  // Each claim number contributes its two candidate keys, less the one chosen as note key. Dropped
  // and already converted claims give both, and claim 1 does too, since neither key has content.
  EXPECT_EQ(s.stale_keys, (std::vector<std::string>{"pr:EP1:1", "s:1", "pr:EP1:3", "s:3", "pr:EP1:4", "s:4", "s:5",
                                                     "pr:EP1:6", "s:6", "pr:EP1:7"}));
}

TEST(ViewSettings, References) {
  IdSet ids = {"a1", "EP123B1"};
  auto refers = [&](const char* field, const char* entry) { return entry_refers_to(ids, field, Json::parse(entry)); };
  EXPECT_TRUE(refers("filters", R"({"columnId":"a1"})"));
  // A filter is matched by columnId; its own id does not count.
  EXPECT_FALSE(refers("filters", R"({"id":"a1"})"));
  EXPECT_TRUE(refers("columns", R"({"id":"EP123B1-claim-3"})"));
  EXPECT_TRUE(refers("columns", R"({"id":"EP123B1-claim-12-combined"})"));
  // The claim suffix is strict: no leading zero, no five digits, at least one digit, and the
  // record id must match in case.
  for (const char* kept : {"EP123B1-claim-03", "EP123B1-claim-12345", "ep123b1-claim-3", "EP123B1-claim-"}) {
    EXPECT_FALSE(refers("columns", (std::string(R"({"id":")") + kept + "\"}").c_str())) << kept;
  }
  EXPECT_FALSE(refers("columns", R"({"id":5})"));

  auto [cleaned, fragments] = clean_view_settings(
      Json::parse(R"({"filters":[{"columnId":"a1"},{"columnId":"b"}],"sorting":{"attribute":"a1"},"columns":"x",
                      "mobileColumns":[{"id":"a1"}]})"),
      "pg", ids);
  // Emptied lists stay as [], the sort is removed as a whole, and a columns member that is no list
  // is left as it was.
  EXPECT_EQ(cleaned.dump(), R"({"filters":[{"columnId":"b"}],"columns":"x","mobileColumns":[]})");
  ASSERT_EQ(fragments.size(), 3u);
  // The fragments do not follow the order of the settings: mobileColumns was last there and comes
  // first here.
  EXPECT_EQ(fragments[0].dump(), R"({"page":"pg","field":"mobileColumns","index":0,"entry":{"id":"a1"}})");
  EXPECT_EQ(fragments[1].dump(), R"({"page":"pg","field":"filters","index":0,"entry":{"columnId":"a1"}})");
  EXPECT_EQ(fragments[2].dump(), R"({"page":"pg","field":"sorting","index":0,"entry":{"attribute":"a1"}})");
  EXPECT_EQ(clean_view_settings_of(std::nullopt, "pg", ids), std::nullopt);
}

TEST(ViewSettings, ChartListAttributes) {
  auto attrs = [](const char* config) { return chart_list_attributes(Json::parse(config)); };
  EXPECT_EQ(attrs(R"({"type":"bar","subdivideBy":null,"x":{"kind":"list","attribute":"t"}})"),
            std::vector<std::string>{"t"});
  // With two different column sources the list on x is not reported; with two equal ones, as
  // below, it is.
  EXPECT_EQ(attrs(R"({"type":"sankey","source":"patents","columnSources":["patents","products"],
                      "x":{"kind":"list","attribute":"t"}})"),
            std::vector<std::string>{});
  // t is used twice but listed once, and w is skipped because its kind is number.
  EXPECT_EQ(attrs(R"({"type":"sankey","columnSources":["patents","patents"],"x":{"kind":"list","attribute":"t"},
                      "subdivideBy":{"kind":"list","attribute":"u"},"stages":[{"kind":"list","attribute":"t"},
                      {"kind":"list","attribute":"v"},{"kind":"number","attribute":"w"}]})"),
            (std::vector<std::string>{"t", "u", "v"}));
  EXPECT_EQ(attrs(R"({"type":"pie","slice":{"kind":"list","attribute":"s"}})"), std::vector<std::string>{"s"});
  // Without a type the slice is not looked at.
  EXPECT_EQ(attrs(R"({"slice":{"kind":"list","attribute":"s"}})"), std::vector<std::string>{});
  EXPECT_EQ(colored_attributes(Json::parse(R"({"settings":{"colored":["a"]}})"))->dump(), R"(["a"])");
  EXPECT_EQ(colored_attributes(Json::parse(R"({"settings":{"colored":"a"}})")), std::nullopt);
}

TEST_F(ValuesTest, PruneViewSettingsWithTheJournalPaused) {
  ASSERT_OK(db().execute_batch(R"sql(
    INSERT INTO pages VALUES ('late', '{"_id":"late","_creationTime":2,"type":"table","settings":{"columns":[{"id":"x"}]}}');
    INSERT INTO pages VALUES ('early', '{"_id":"early","_creationTime":1,"type":"table","settings":{"sorting":{"attribute":"x"},"filters":[{"columnId":"x"}]}}');
    INSERT INTO pages VALUES ('note', '{"_id":"note","type":"note","settings":{"columns":[{"id":"x"}]}}');
    INSERT INTO pages VALUES ('trashed', '{"_id":"trashed","type":"table","deletedAt":1,"settings":{"columns":[{"id":"x"}]}}');
  )sql"));
  // With no ids there is nothing to prune and the result is empty.
  EXPECT_TRUE(must(prune_view_settings(db(), {}, true)).empty());
  // Tracking is on beforehand, so an empty journal shows that the pruning paused it, and the 1
  // that it was put back.
  ASSERT_OK(set_tracking_enabled(db(), 1));
  auto fragments = must(prune_view_settings(db(), {"x"}, true));
  EXPECT_EQ(must(tracking_enabled(db())), 1);
  EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM journal"), "0");
  // Two fragments come from early and one from late. The note page and the trashed table hold the
  // same column but are left alone.
  ASSERT_EQ(fragments.size(), 3u);
  EXPECT_EQ(fragments[0]["field"], "sorting");
  EXPECT_EQ(fragments[1]["field"], "filters");
  EXPECT_EQ(fragments[2]["page"], "late");
  // The rewritten document has its members sorted by name, so _creationTime now stands before _id.
  EXPECT_EQ(one(db(), "SELECT doc FROM pages WHERE id = 'early'"),
            R"({"_creationTime":1,"_id":"early","settings":{"filters":[]},"type":"table"})");
  EXPECT_EQ(one(db(), "SELECT doc -> '$.settings' FROM pages WHERE id = 'note'"), R"({"columns":[{"id":"x"}]})");
}

TEST_F(ValuesTest, SharedOperations) {
  Json claim = Json::parse(R"({"record":"EP1","attribute":"pr+missing","value":{"kind":"product","claim":7}})");
  // The attribute is split at the plus sign; pr has a name, and the id without a product row gets
  // the placeholder.
  EXPECT_EQ(must(claim_value_label(db(), claim)), "EP1 · Claim 7 · Widget + Untitled product");
  // For patents the ids themselves are shown. The missing claim number leaves an empty place,
  // hence the two spaces.
  EXPECT_EQ(must(claim_value_label(db(), Json::parse(R"({"record":"EP1","attribute":"EP2+EP3","value":{"kind":"patent"}})"))),
            "EP1 · Claim  · EP2 + EP3");
  ASSERT_OK(db().execute("INSERT INTO products VALUES ('blank', '{\"name\":\"\"}')"));
  // An empty name is treated like a missing one, while an id without a row gives no name at all.
  EXPECT_EQ(must(product_name(db(), "blank")), "Untitled product");
  EXPECT_EQ(must(product_name(db(), "none")), std::nullopt);
  EXPECT_EQ(must(note_value_label(db(), Json::parse(R"({"record":"pr","attribute":"note"})"))), "Memo · Widget");
  // An attribute without a row falls back to "Note".
  EXPECT_EQ(must(note_value_label(db(), Json::parse(R"({"record":"EP1","attribute":"x"})"))), "Note · EP1");

  std::vector<Json> pages = {Json::parse(R"({"n":1,"updated_at":5})"), Json::parse(R"({"n":2,"order":3})"),
                             Json::parse(R"({"n":3,"order":2.9})"), Json::parse(R"({"n":4,"order":2.1})"),
                             Json::parse(R"({"n":5,"updated_at":9})")};
  sort_docs(pages);
  std::string order;
  for (const auto& p : pages) order += std::to_string(p["n"].get<int>());
  // Orders 2.9 and 2.1 both count as 2, so 3 and 4 keep their sequence, followed by 2 with order
  // 3. Documents without an order come last, the newest first: 5 with 9 before 1 with 5.
  EXPECT_EQ(order, "34251");
  // The presence of the member decides, not its value, so null counts too.
  EXPECT_TRUE(doc_has_deleted_at(Json::parse(R"({"deletedAt":null})")));
  EXPECT_TRUE(doc_type_is_table(Json::parse(R"({"type":"table"})")));
  EXPECT_FALSE(doc_type_is_note(Json::parse(R"({"type":"table"})")));

  store::testing::TempDir dir;
  auto registry = must(sqlite::Connection::open(dir / "registry.sqlite"));
  ASSERT_OK(registry.execute_batch("CREATE TABLE databases (id TEXT PRIMARY KEY, name TEXT, updated_at INTEGER);"
                                   "INSERT INTO databases VALUES ('d', 'Old', 1);"));
  ASSERT_OK(rename_database(registry, "d", std::string("New")));
  // An unknown id without a name is accepted and leaves the existing row alone.
  ASSERT_OK(rename_database(registry, "unknown", std::nullopt));
  // The second half is 1 if the rename also moved updated_at on from its old value 1.
  EXPECT_EQ(one(registry, "SELECT name || ' ' || (updated_at > 1) FROM databases"), "New 1");
}

}  // namespace
}  // namespace store::localdb::testing
