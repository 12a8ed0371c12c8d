// Store documents: field updates, labels, notes, media rows and events.
#include <gtest/gtest.h>

#include "store/localdb/doc_updates.h"
#include "store/localdb/documents.h"
#include "store/localdb/events.h"
#include "store/localdb/media.h"
#include "store/localdb/notes.h"
#include "store/localdb/operation_label.h"
#include "test_db.h"

namespace store::localdb::testing {
namespace {

// Runs the store's document, note, media and event functions against a test database, mostly by
// seeding rows with raw SQL, calling one function and reading the stored text or columns back.
// Results come back wrapped, so expected failures are checked by error kind or by the full
// message. The pure helpers for labels, note text and event drafts are tested without a database.
// Documents keep member order when parsed as Json, so the conversion here goes through
// nlohmann::json, whose objects sort their keys, and comparisons then ignore order.
nlohmann::json sorted(const Json& doc) { return nlohmann::json::parse(doc.dump()); }

// A missing document is recorded as a failure, but the caller still gets a null Json and carries
// on, since a fatal assertion cannot be used in a function that returns a value.
Json get(ResearchDbConnection& db, std::string_view table, std::string_view id) {
  auto doc = must(get_doc(db, table, id));
  EXPECT_TRUE(doc.has_value());
  return doc ? *doc : Json();
}

TEST_F(ResearchDbTest, DocumentTablesAndWrites) {
  ASSERT_OK(db().execute_batch(R"sql(
    INSERT INTO databases (id, doc) VALUES ('d', '{"b":1}');
    INSERT INTO agents VALUES ('a', NULL, 7, '{"lastMessageAt":1.5}');
    INSERT INTO "values" VALUES ('v', 'r', 'x', '{"deletedAt":3}');
  )sql"));
  // VALUES is an SQL keyword, so this table name needs its quotes in every statement. A name that
  // is not recognised maps to databases, which is why reading table "unknown" below finds row d.
  EXPECT_EQ(doc_table_name("values"), "\"values\"");
  EXPECT_EQ(doc_table_name("anything; DROP TABLE pages"), "databases");
  EXPECT_EQ(sorted(get(db(), "unknown", "d")), nlohmann::json::parse(R"({"b":1})"));
  EXPECT_FALSE(must(get_doc(db(), "pages", "missing")).has_value());
  // Keys are written sorted at every depth, so the stored text does not depend on the order in
  // which members were added.
  ASSERT_OK(put_doc(db(), "databases", "d", Json::parse(R"({"z":1,"a":{"y":2,"x":1}})")));
  EXPECT_EQ(one(db(), "SELECT doc FROM databases"), R"({"a":{"x":1,"y":2},"z":1})");
  // The column mirrors the document's lastMessageAt only when that is an integer in the signed
  // 64-bit range. 1.5, a missing member and 18446744073709551615 all store 0, while -4 is kept.
  for (const auto& [doc, column] : std::vector<std::pair<const char*, const char*>>{
           {R"({"lastMessageAt":1.5})", "0"}, {"{}", "0"}, {R"({"lastMessageAt":5000})", "5000"},
           {R"({"lastMessageAt":-4})", "-4"}, {R"({"lastMessageAt":18446744073709551615})", "0"}}) {
    ASSERT_OK(put_doc(db(), "agents", "a", Json::parse(doc)));
    EXPECT_EQ(one(db(), "SELECT lastMessageAt FROM agents"), column) << doc;
  }
  // The document already has deletedAt 3, so the call reports false and 9 does not replace it. The
  // page further down has no stamp yet and reports true.
  EXPECT_FALSE(must(stamp_doc_deleted(db(), "values", "v", 9)));
  EXPECT_EQ(one(db(), "SELECT doc ->> '$.deletedAt' FROM \"values\""), "3");
  ASSERT_OK(db().execute("INSERT INTO pages VALUES ('p', '{}')"));
  EXPECT_TRUE(must(stamp_doc_deleted(db(), "pages", "p", 9)));
  // The row can be read but its text does not parse, which is reported as Io and not as a missing
  // document.
  ASSERT_OK(db().execute("UPDATE pages SET doc = 'not json'"));
  auto bad = get_doc(db(), "pages", "p");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind, StoreError::Kind::Io);
  auto arg = str_arg(Json::parse(R"({"a":1})"), "a");
  ASSERT_FALSE(arg.ok());
  EXPECT_EQ(arg.error(), StoreError::io("missing string arg: a"));
  // An empty string counts as a present argument; only a missing member is an error.
  EXPECT_EQ(must(str_arg(Json::parse(R"({"a":""})"), "a")), "");
}

TEST_F(ResearchDbTest, FieldUpdates) {
  ASSERT_OK(db().execute_batch(R"sql(
    INSERT INTO databases (id, doc) VALUES ('d', '{"keep":1,"settings":"icon-text","updated_at":1}');
    INSERT INTO pages VALUES ('p', '{"name":"P","updated_at":1}');
    INSERT INTO products VALUES ('pr', '{"name":"A","updated_at":1}');
    INSERT INTO agents VALUES ('a', NULL, 0, '{"title":""}');
    INSERT INTO attributes VALUES ('n', NULL, 'null');
    INSERT INTO charts VALUES ('c', 'p', '[1]');
  )sql"));
  // Setting the name leaves the other members alone and moves updated_at on from the seeded 1.
  ASSERT_OK(set_database_name(db(), "d", "New"));
  Json d = get(db(), "databases", "d");
  EXPECT_EQ(d["name"], "New");
  EXPECT_EQ(d["keep"], 1);
  EXPECT_GT(d["updated_at"].get<int64_t>(), 1);
  // Counts are written only into an existing metadata object. Without one the call succeeds and
  // does not create it.
  ASSERT_OK(set_database_counts(db(), "d", {1, 2, 3, 4}));
  EXPECT_FALSE(get(db(), "databases", "d").contains("metadata"));
  // The seeded settings value is a string, which cannot hold members, so an object holding just
  // the icon takes its place.
  ASSERT_OK(customize_database(db(), "d", {{}, Json("star")}));
  EXPECT_EQ(get(db(), "databases", "d")["settings"], Json::parse(R"({"icon":"star"})"));
  ASSERT_OK(append_colored_attributes(db(), "d", {Json("b")}, {}));
  // Merging into the stored ["b"] adds a, skips the repeated b and a, then adds 1 and 1.0. The
  // json library's own == treats 1 and 1.0 as equal, so it is the length of four that shows both
  // were kept.
  ASSERT_OK(customize_database(db(), "d", {{Json("a"), Json("b"), Json("a"), Json(1), Json(1.0)}, std::nullopt}));
  EXPECT_EQ(get(db(), "databases", "d")["settings"]["colored"], Json::parse(R"(["b","a",1,1.0])"));
  // Unlike the merge above, this call does not drop duplicates: a appears twice, and the earlier
  // b, 1 and 1.0 are gone.
  ASSERT_OK(append_colored_attributes(db(), "d", {Json("a")}, {Json("a")}));
  EXPECT_EQ(get(db(), "databases", "d")["settings"]["colored"], Json::parse(R"(["a","a"])"));
  ASSERT_OK(db().execute("UPDATE databases SET doc = json_set(doc, '$.metadata', json_object('x', 1))"));
  // The four counts are given as patent, product, paper, standard, but come out in key order, so
  // paper shows the third value, 3.
  ASSERT_OK(set_database_counts(db(), "d", {1, 2, 3, 4}));
  EXPECT_EQ(get(db(), "databases", "d")["metadata"]["counts"].dump(),
            R"({"paper":3,"patent":1,"product":2,"standard":4})");

  // Removing a group the page never had is not an error.
  ASSERT_OK(move_page(db(), "p", {{GroupChange::Kind::Remove, ""}, std::nullopt}));
  EXPECT_FALSE(get(db(), "pages", "p").contains("group"));
  ASSERT_OK(move_page(db(), "p", {{GroupChange::Kind::Set, "G"}, Json(3)}));
  EXPECT_EQ(get(db(), "pages", "p")["group"], "G");
  EXPECT_EQ(get(db(), "pages", "p")["order"], 3);
  ASSERT_OK(set_page_order(db(), "p", -2));
  EXPECT_EQ(get(db(), "pages", "p")["order"], -2);

  // Renaming a product leaves updated_at at 1, unlike renaming a database.
  ASSERT_OK(rename_product(db(), "pr", "B"));
  EXPECT_EQ(get(db(), "products", "pr")["updated_at"], 1);
  EXPECT_EQ(get(db(), "products", "pr")["name"], "B");

  // A title is taken only while the stored one is empty: T1 replaces "", then T2 is ignored. The
  // second call also carries an error text, which sets status to failed, and its time 43 reaches
  // the lastMessageAt column.
  ASSERT_OK(update_agent_doc(db(), "a", {std::string("T1"), std::nullopt, 42}));
  ASSERT_OK(update_agent_doc(db(), "a", {std::string("T2"), std::string("boom"), 43}));
  Json agent = get(db(), "agents", "a");
  EXPECT_EQ(agent["title"], "T1");
  EXPECT_EQ(agent["status"], "failed");
  EXPECT_EQ(agent["error"], "boom");
  EXPECT_EQ(one(db(), "SELECT lastMessageAt FROM agents"), "43");

  // A stored null becomes an object; other non-objects are refused unchanged.
  ASSERT_OK(update_attribute(db(), "n", {std::string("Name"), std::nullopt}));
  EXPECT_EQ(get(db(), "attributes", "n")["name"], "Name");
  // The error names table and id, and the stored [1] must survive the refusal.
  auto refused = set_chart_config(db(), "c", Json::object());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), StoreError::io("doc is not an object: charts/c"));
  EXPECT_EQ(one(db(), "SELECT doc FROM charts"), "[1]");

  for (auto table : {"databases", "pages", "charts", "attributes", "products", "agents"}) {
    // Starting from Ok makes a table without a branch below fail the assertion instead of passing
    // unnoticed. Even update_attribute with nothing to change must report the missing row.
    Result<void> missing = base::Ok();
    std::string t = table;
    if (t == "databases") missing = set_database_name(db(), "zz", "x");
    if (t == "pages") missing = rename_page(db(), "zz", "x");
    if (t == "charts") missing = resize_chart(db(), "zz", {});
    if (t == "attributes") missing = update_attribute(db(), "zz", {});
    if (t == "products") missing = rename_product(db(), "zz", "x");
    if (t == "agents") missing = set_agent_order(db(), "zz", std::nullopt);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), StoreError::io("doc not found: " + t + "/zz"));
  }
}

TEST_F(ResearchDbTest, SingleStatementReads) {
  // With no rows, the stacked time has no value at all, whereas the message sequence and chart
  // order start from 0.
  EXPECT_EQ(must(query_max_stacked_at(db())), std::nullopt);
  EXPECT_EQ(must(query_max_message_seq(db(), "a")), 0);
  EXPECT_EQ(must(query_max_chart_order(db(), "p")), 0);
  ASSERT_OK(db().execute_batch(R"sql(
    INSERT INTO operations VALUES ('o1', '{"stackedAt":5}'), ('o2', '{"stackedAt":9}');
  )sql"));
  EXPECT_EQ(must(query_max_stacked_at(db())), 9);
}

TEST(OperationLabel, Kinds) {
  std::vector<std::string> overview = {"Overview"}, two = {"Overview", "Notes"}, blank = {""}, x = {"x"};
  // A single item shows its name when there is one, and an empty name counts as none. Any other
  // count, zero included, uses the number and the plural.
  EXPECT_EQ(operation_label("page", overview, 1), "Delete page Overview");
  EXPECT_EQ(operation_label("page", {}, 1), "Delete page");
  EXPECT_EQ(operation_label("page", blank, 1), "Delete page");
  EXPECT_EQ(operation_label("page", two, 2), "Delete 2 pages");
  // Claim charts and notes leave the name out even when one is given.
  EXPECT_EQ(operation_label("mapping", overview, 1), "Delete claim chart");
  EXPECT_EQ(operation_label("note", overview, 1), "Delete note");
  EXPECT_EQ(operation_label("patent", overview, 0), "Remove 0 patents");
  EXPECT_EQ(operation_label("database", overview, 1), "Delete research database Overview");
  EXPECT_EQ(operation_label("standard", {}, 12), "Remove 12 standards");
  // Kinds match by exact case, so "Page" is not "page" and, like any unknown kind, takes the
  // patent noun.
  EXPECT_EQ(operation_label("Page", x, 1), "Remove patent x");
  EXPECT_EQ(operation_label("other", x, 3), "Delete 3 patents");
  std::vector<std::string> braces = {"{}"};
  // Braces in a name come through unchanged, so a name must not be treated as a format string.
  EXPECT_EQ(operation_label("file", braces, 1), "Delete file {}");
}

TEST_F(ResearchDbTest, NoteVersionsAndSteps) {
  EXPECT_EQ(must(query_note_versions(db(), "k")), (std::pair<int64_t, int64_t>(0, 0)));
  EXPECT_EQ(must(note_head_version(db(), "k")), 0);
  ASSERT_OK(db().execute_batch(R"sql(
    INSERT INTO snapshots VALUES ('k', 5, 'five');
    INSERT INTO deltas VALUES ('k', 5, 'tab-1', '["a","b","c"]');
    INSERT INTO deltas VALUES ('n', 1, '17', '["x"]');
    INSERT INTO deltas VALUES ('bad', 1, 'c', '[1]');
  )sql"));
  // The pair is the snapshot version and the head version. A delta row stores the version before
  // its first step, so three steps from version 5 put the head at 5 + 3 = 8.
  EXPECT_EQ(must(query_note_versions(db(), "k")), (std::pair<int64_t, int64_t>(5, 8)));
  EXPECT_EQ(must(note_head_version(db(), "k")), 8);
  // Version 0 is the empty note and needs no stored row. Other versions must match exactly: 4
  // finds nothing although 5 exists.
  EXPECT_EQ(must(load_note_snapshot(db(), "k", 0)), std::string(kEmptyNoteDoc));
  EXPECT_EQ(must(load_note_snapshot(db(), "k", 5)), "five");
  EXPECT_EQ(must(load_note_snapshot(db(), "k", 4)), std::nullopt);
  // The row starts at 5 and step a leads to 6, so a reader already at 6 gets only b and c. The
  // row's client id is repeated for each returned step.
  auto steps = must(read_note_deltas(db(), "k", 6));
  EXPECT_EQ(steps.steps, (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(steps.client_ids, (std::vector<Json>{Json("tab-1"), Json("tab-1")}));
  EXPECT_TRUE(must(read_note_deltas(db(), "k", 8)).steps.empty());
  // A client id stored as the text 17 comes back as a number, while tab-1 stays a string.
  EXPECT_EQ(must(read_note_deltas(db(), "n", 0)).client_ids, std::vector<Json>{Json(17)});
  auto bad = read_note_deltas(db(), "bad", 0);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind, StoreError::Kind::Io);

  ASSERT_OK(db().execute_batch(R"sql(
    INSERT INTO pages VALUES ('k', '{}'); INSERT INTO charts VALUES ('c', 'k', '{}');
  )sql"));
  // The page id is also the key of its note, so its snapshot, delta row and chart go with it. The
  // two delta rows left belong to n and bad, giving 0, 2, 0, 0.
  ASSERT_OK(delete_page_cascade(db(), "k"));
  EXPECT_EQ(one(db(), "SELECT (SELECT COUNT(*) FROM snapshots) || (SELECT COUNT(*) FROM deltas) || "
                      "(SELECT COUNT(*) FROM pages) || (SELECT COUNT(*) FROM charts)"),
            "0200");
}

TEST(NoteText, DocumentFromTextAndPlainText) {
  // A blank line starts a new paragraph, and a single line break becomes a hardBreak node within
  // one.
  Json doc = note_doc_from_text("Hello\nworld\n\nNext");
  ASSERT_EQ(doc["type"], "doc");
  ASSERT_EQ(doc["content"].size(), 2u);
  Json first = doc["content"][0];
  EXPECT_EQ(first["type"], "paragraph");
  EXPECT_EQ(first["attrs"]["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(first["content"].dump(),
            R"([{"type":"text","text":"Hello"},{"type":"hardBreak"},{"type":"text","text":"world"}])");
  EXPECT_EQ(doc["content"][1]["content"].dump(), R"([{"type":"text","text":"Next"}])");
  // Paragraph ids differ between two calls with the same text, so they cannot be used to compare
  // content.
  EXPECT_NE(first["attrs"]["id"], note_doc_from_text("Hello\nworld\n\nNext")["content"][0]["attrs"]["id"]);
  EXPECT_EQ(note_doc_from_text(" \t\n\n  ")["content"], Json::array());
  // Outer whitespace is trimmed, but the double space inside the text is kept.
  EXPECT_EQ(note_doc_from_text("  a  b \n")["content"][0]["content"].dump(), R"([{"type":"text","text":"a  b"}])");

  std::string plain;
  note_plain_text(Json::parse(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"paragraph"}]})"),
                  plain);
  // Each paragraph adds a line break, even an empty one: "a\n" and then "\n".
  EXPECT_EQ(plain, "a\n\n");
  // Deep nesting is cut off instead of exhausting the stack.
  Json deep = Json::parse(R"({"type":"text","text":"z"})");
  for (int i = 0; i < 5000; ++i) deep = Json{{"content", Json::array({std::move(deep)})}};
  std::string cut;
  note_plain_text(deep, cut);
  EXPECT_EQ(cut, "");
}

TEST_F(ResearchDbTest, MediaRows) {
  std::vector<uint8_t> first = {1, 2}, second = {3};
  // The suffix check includes the leading dot and is case-sensitive: layout.json lacks the dot and
  // doc.MD.JSON has the wrong case.
  for (const char* key : {"doc.json", "doc.MD.JSON", "layout.json"}) {
    auto refused = media_put_keyed(db(), key, key, "application/json", first);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              StoreError::io(std::string("media_put_keyed only accepts .layout.json or .md.json keys, got ") + key));
  }
  ASSERT_OK(media_put_keyed(db(), "doc.md.json", "doc.md.json", "application/json", first));
  // Known values are planted so that the second put can be seen to replace name, type and bytes
  // while keeping created_at and hash.
  ASSERT_OK(db().execute("UPDATE media SET created_at = 5, hash = 'h'"));
  ASSERT_OK(media_put_keyed(db(), "doc.md.json", "n2", "text/plain", second));
  ASSERT_OK(media_put_keyed(db(), ".layout.json", "e", "application/json", {}));
  EXPECT_EQ(one(db(), "SELECT name || ' ' || mime || ' ' || created_at || ' ' || hash FROM media WHERE key = 'doc.md.json'"),
            "n2 text/plain 5 h");
  EXPECT_EQ(must(media_bytes(db(), "doc.md.json")), second);
  // An item stored with no bytes gives an empty vector, which callers must tell apart from the
  // nullopt of an unknown key.
  EXPECT_EQ(must(media_bytes(db(), ".layout.json")), std::vector<uint8_t>{});
  EXPECT_EQ(must(media_bytes(db(), "never")), std::nullopt);
  std::string key = must(insert_media(db(), "a.pdf", "application/pdf", first, std::string("sha")));
  auto file = must(get_media_file(db(), key));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->name, "a.pdf");
  EXPECT_EQ(file->bytes, first);
  EXPECT_EQ(must(get_media_file(db(), "never")), std::nullopt);
  // A failing read is reported, not taken for a missing item.
  ASSERT_OK(db().execute("ALTER TABLE media RENAME TO media_elsewhere"));
  auto wrong = media_bytes(db(), "doc.md.json");
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error(), StoreError::sqlite("no such table: media"));
  EXPECT_FALSE(get_media_file(db(), "doc.md.json").ok());
}

TEST(EventDrafts, Table) {
  auto draft = [](const char* name, const char* args, const char* result) {
    return mutation_event_draft(name, Json::parse(args), Json::parse(result));
  };
  // A page without a name leaves its slot empty, hence the two spaces, while products and fields
  // have fallback words. For an insert the resource id comes from the result; for a rename it
  // comes from the arguments.
  EXPECT_EQ(draft("pages:insert", "{}", R"("p1")")->description, "Page  created");
  EXPECT_EQ(draft("pages:insert", "{}", R"("p1")")->resource_id, "p1");
  EXPECT_EQ(draft("products:insert", "{}", "null")->description, "Product Untitled created");
  EXPECT_EQ(draft("attributes:update", "{}", "null")->description, "Field field updated");
  EXPECT_EQ(draft("attributes:insert", R"({"object":"paper","name":"Venue"})", "null")->description,
            "Field Venue added to papers");
  EXPECT_EQ(draft("attributes:insert", R"({"name":"Venue"})", "null")->description, "Field Venue added to patents");
  auto rename = draft("pages:rename", R"({"page":"p","name":"N"})", "null");
  EXPECT_EQ(rename->action, "rename_page");
  EXPECT_EQ(rename->resource_id, "p");
  EXPECT_EQ(draft("products:remove", R"({"product":"x"})", "null")->category, "data");
  // The count is the length of the inserted list, here 2. If the arguments carry an imported
  // object, that object becomes the metadata and the result is not needed.
  auto records = draft("records:insert", R"({"object":"paper"})", R"({"inserted":["a","b"]})");
  ASSERT_TRUE(records);
  EXPECT_EQ(records->action, "import_papers");
  EXPECT_EQ(records->description, "2 paper(s) imported into database");
  EXPECT_EQ(records->metadata.dump(), R"({"count":2})");
  auto imported = draft("records:insert", R"({"object":"patent","imported":{"count":3,"source":"x"}})", "null");
  EXPECT_EQ(imported->metadata.dump(), R"({"count":3,"source":"x"})");
  // No draft is made for product records, a count that is zero or not an integer, an empty
  // inserted list, or a mutation that has no event.
  EXPECT_FALSE(draft("records:insert", R"({"object":"product"})", R"({"inserted":["a"]})"));
  EXPECT_FALSE(draft("records:insert", R"({"object":"patent","imported":{"count":0}})", "null"));
  EXPECT_FALSE(draft("records:insert", R"({"object":"patent","imported":{"count":1.5}})", "null"));
  EXPECT_FALSE(draft("records:insert", R"({"object":"patent"})", R"({"inserted":[]})"));
  EXPECT_FALSE(draft("pages:move", "{}", "null"));
}

TEST_F(ResearchDbTest, EventDocumentsAndRows) {
  Json a = event_document("db1", "org", 1738314307042, new_event_draft("x", "database", "D", "page", "p",
                                                                       Json::parse(R"({"b":1,"a":2})")));
  // This event has the same millisecond as the one before, yet its created_at must sort later, so
  // that events keep their order when sorted by that text.
  Json b = event_document("db1", "org", 1738314307042, new_event_draft("y", "data", "E", "page", "", Json::object()));
  std::vector<std::string> keys;
  for (const auto& [key, value] : a.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "created_at", "action", "category", "actor_id", "actor_email", "org",
                                            "scope_type", "scope_id", "resource_type", "resource_id", "description",
                                            "metadata", "ip_address", "user_agent", "request_id"}));
  // Metadata is held as JSON text with sorted keys, not as a nested object.
  EXPECT_EQ(a["metadata"], R"({"a":2,"b":1})");
  EXPECT_GE(a["created_at"].get<std::string>(), "2025-01-31T09:05:07.042Z");
  EXPECT_LT(a["created_at"].get<std::string>(), b["created_at"].get<std::string>());
  ASSERT_OK(insert_event(db(), a));
  // Inserting the same event again succeeds and leaves one row, so a repeated write does no harm.
  // The id and created_at columns must equal the members in the document.
  ASSERT_OK(insert_event(db(), a));
  EXPECT_EQ(one(db(), "SELECT COUNT(*) || ' ' || (id = doc ->> '$.id') || ' ' || (created_at = doc ->> '$.created_at') "
                      "FROM events"),
            "1 1 1");
  EXPECT_EQ(one(db(), "SELECT doc FROM events"), must(doc_text(a)));
  ASSERT_OK(write_creation_event(db(), "db1", "o", 5));
  EXPECT_EQ(one(db(), "SELECT doc ->> '$.action' || ' ' || (doc ->> '$.resource_id') FROM events WHERE "
                      "doc ->> '$.action' = 'create_database'"),
            "create_database db1");
  // Times outside the calendar give an empty created_at.
  EXPECT_EQ(event_document("d", "", INT64_MAX - 10, new_event_draft("a", "b", "c", "d", "", Json::object()))["created_at"],
            "");
}

}  // namespace
}  // namespace store::localdb::testing
