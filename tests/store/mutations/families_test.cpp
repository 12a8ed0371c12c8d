// The mutation families: what each writes, the trash entries of removals, and the
// records that come back out of the trash.
#include <gtest/gtest.h>

#include "store/mutations/mutation_fixture.h"

namespace store::localdb::testing {
namespace {

// Adds shorthand for the inserts that nearly every test needs. Each helper goes through the real
// mutation and returns the new id, so a failed insert shows up at the call.
class FamiliesTest : public MutationTest {
 protected:
  // The type and name are set after the extra arguments are copied, so they win over keys of the
  // same name in extra.
  std::string page(const std::string& name, const std::string& type = "table", const Json& extra = Json::object()) {
    Json args = extra;
    args["type"] = type;
    args["name"] = name;
    return ok("pages:insert", args).get<std::string>();
  }
  std::string attribute(const std::string& name, const std::string& type = "text") {
    return ok("attributes:insert", {{"name", name}, {"type", type}}).get<std::string>();
  }
  // Reads the order as an integer, so a fractional order would lose its fraction here. Charts can
  // have such orders after a move.
  int64_t order_of(const std::string& table, const std::string& id) { return doc(table, id)["order"].get<int64_t>(); }
};

TEST_F(FamiliesTest, DatabaseRenameAndCustomize) {
  EXPECT_EQ(fails("databases:rename", Json::object()), "missing string arg: name");
  ok("databases:rename", {{"name", "Lab"}});
  EXPECT_EQ(doc("databases", kDb)["name"], "Lab");
  // The name is kept twice, in the database's own document and in the registry, and a rename must
  // update both.
  EXPECT_EQ(rows(registry(), "SELECT name FROM databases")[0], "Lab");
  EXPECT_EQ(one("SELECT doc ->> '$.description' FROM events WHERE doc ->> '$.action' = 'rename_database'"),
            "Database renamed to Lab");

  ok("databases:customize", {{"colored", {"a"}}});
  // Colored entries are merged, not replaced: ["a"] followed by [1, "a"] gives ["a", 1], with the
  // known entry kept once and the new one added behind it. A null icon leaves no icon key.
  ok("databases:customize", {{"colored", {1, "a"}}, {"icon", nullptr}});
  Json settings = doc("databases", kDb)["settings"];
  EXPECT_EQ(settings["colored"], Json({"a", 1}));
  EXPECT_FALSE(settings.contains("icon"));
}

TEST_F(FamiliesTest, EventsImport) {
  // The list mixes an event with an id, a bare number and an event without an id; the import as a
  // whole must still succeed.
  ok("events:import", {{"events", {{{"id", "e1"}, {"created_at", "2020"}, {"action", "x"}}, 5, {{"action", "y"}}}}});
  int64_t imported = count("SELECT COUNT(*) FROM events");
  // The string "true" does not count as replace. The event with the known id e1 is overwritten in
  // place, so the number of rows stays the same.
  ok("events:import", {{"events", {{{"id", "e1"}, {"action", "z"}}}}, {"replace", "true"}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM events"), imported);
  EXPECT_EQ(one("SELECT doc ->> '$.action' FROM events WHERE id = 'e1'"), "z");
  // Only with the boolean does the import clear the table first, and an empty list then leaves no
  // events.
  ok("events:import", {{"events", Json::array()}, {"replace", true}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM events"), 0);
}

TEST_F(FamiliesTest, PageOrdersAndUnorderedPagesOutsideTheUndo) {
  std::string a = page("A");
  EXPECT_EQ(order_of("pages", a), 1024);
  // Writes the row with plain SQL, past pages:insert, so the page has no order. ASSERT_TRUE inside
  // the lambda leaves only the lambda, not the test.
  auto raw = [&](const std::string& id, int64_t updated) {
    Json d = {{"_id", id}, {"name", id}, {"type", "table"}, {"updated_at", updated}};
    ASSERT_TRUE(db().execute("INSERT INTO pages (id, doc) VALUES (?1, ?2)", {id, d.dump()}).ok());
  };
  raw("B", 200);
  raw("C", 100);
  // Inserting D also numbers the two pages without an order. They go behind A in steps of 1024: B,
  // with the later updated_at, gets 2048, C gets 3072, and D follows with 4096.
  std::string d = page("D", "table", Json::object());
  // E is there only to take the next place, 5120, which is why F lands on 6144.
  std::string e = page("E", "note");
  (void)e;
  EXPECT_EQ(order_of("pages", "B"), 2048);
  EXPECT_EQ(order_of("pages", "C"), 3072);
  EXPECT_EQ(order_of("pages", d), 4096);
  // This is the only insert in a step, so it alone leaves an operation. Its single image is the
  // new page; the numbering of B and C is not part of what can be undone.
  std::string f = ok("pages:insert", {{"type", "table"}, {"name", "F"}}, in_step("s1")).get<std::string>();
  EXPECT_EQ(order_of("pages", f), 6144);
  auto ops = operations();
  ASSERT_EQ(ops.size(), 1u);
  ASSERT_EQ(ops[0]["images"].size(), 1u);
  EXPECT_EQ(ops[0]["images"][0]["id"], f);
  // The type "app" is refused whatever the other arguments are.
  EXPECT_EQ(fails("pages:insert", {{"type", "app"}, {"name", "X"}}),
            "Apps run in the Vantrelo cloud, so a conversation stored on this device can't create, read or change one.");
}

TEST_F(FamiliesTest, PageInsertShapes) {
  // A note page starts with a snapshot at version 1 that holds one empty paragraph. Later steps
  // count up from that version. The table page further down gets no snapshot.
  std::string note = page("N", "note");
  EXPECT_EQ(one("SELECT content FROM snapshots WHERE key = '" + note + "' AND version = 1"),
            R"({"type":"doc","content":[{"type":"paragraph"}]})");
  // For an object of papers the page is given default columns, the same list for desktop and
  // mobile.
  std::string paper = page("Papers", "table", {{"object", "paper"}});
  Json settings = doc("pages", paper)["settings"];
  Json columns = {{{"id", "title"}}, {{"id", "authors"}}, {{"id", "publication_date"}}};
  EXPECT_EQ(settings["columns"], columns);
  EXPECT_EQ(settings["mobileColumns"], columns);
  EXPECT_EQ(settings["object"], "paper");
  EXPECT_EQ(count("SELECT COUNT(*) FROM snapshots WHERE key = '" + paper + "'"), 0);
  // A chart config passed with a dashboard becomes its first chart, at order 1024. The attribute
  // of its slice is also entered in the database's colored list.
  Json chart = {{"type", "pie"}, {"slice", {{"kind", "list"}, {"attribute", "att1"}}}};
  std::string dash = page("Dash", "dashboard", {{"chart", chart}});
  EXPECT_EQ(one("SELECT doc ->> '$.order' FROM charts WHERE page = '" + dash + "'"), "1024");
  EXPECT_EQ(doc("databases", kDb)["settings"]["colored"], Json({"att1"}));
}

TEST_F(FamiliesTest, PageMoveRenameUpdateCustomize) {
  std::string p = page("P");
  ok("pages:move", {{"page", p}, {"group", "g1"}, {"order", 7}});
  EXPECT_EQ(doc("pages", p)["group"], "g1");
  // Leaving the group out keeps it, while an explicit null clears it.
  ok("pages:move", {{"page", p}});
  EXPECT_EQ(doc("pages", p)["group"], "g1");
  ok("pages:move", {{"page", p}, {"group", nullptr}});
  EXPECT_FALSE(doc("pages", p).contains("group"));
  // The group is stored trimmed of Unicode white space; a blank one clears it.
  const std::pair<Json, std::optional<std::string>> groups[] = {
      {" \t g2 \u00a0", "g2"}, {"\u3000 a b \n", "a b"}, {"   ", std::nullopt}, {"", std::nullopt}, {7, std::nullopt}};
  for (const auto& [given, stored] : groups) {
    // Sets a known group before every case, so that a cleared group is seen as cleared and not as
    // one that was never set.
    ok("pages:move", {{"page", p}, {"group", "before"}});
    ok("pages:move", {{"page", p}, {"group", given}});
    const Json now = doc("pages", p);
    if (stored) {
      EXPECT_EQ(now["group"], *stored) << given.dump();
    } else {
      EXPECT_FALSE(now.contains("group")) << given.dump();
    }
  }
  EXPECT_EQ(fails("pages:rename", {{"page", p}}), "missing string arg: name");
  EXPECT_EQ(fails("pages:rename", {{"page", "nope"}, {"name", "x"}}), "doc not found: pages/nope");
  ok("pages:customize", {{"page", p}, {"icon", "star"}});
  // A null icon changes nothing here, in contrast to a null group in pages:move.
  ok("pages:customize", {{"page", p}, {"icon", nullptr}});
  EXPECT_EQ(doc("pages", p)["icon"], "star");

  std::string gone = attribute("Gone");
  ok("attributes:remove", {{"attribute", gone}});
  // Both the second column and the sorting point at an attribute that is already removed.
  Json settings = {{"columns", {{{"id", "title"}}, {{"id", gone}}}}, {"sorting", {{"attribute", gone}}}};
  // References to removed attributes are dropped from table settings as they are saved. Only the
  // title column is left, and the sorting key goes entirely.
  ok("pages:update", {{"page", p}, {"settings", settings}});
  EXPECT_EQ(doc("pages", p)["settings"], Json({{"columns", {{{"id", "title"}}}}}));
  std::string note = page("N", "note");
  // The same settings on a note page are stored untouched, so the cleaning depends on the page
  // type.
  ok("pages:update", {{"page", note}, {"settings", settings}});
  EXPECT_EQ(doc("pages", note)["settings"], settings);
}

TEST_F(FamiliesTest, PageRemovals) {
  std::string a = page("A");
  std::string b = page("B");
  ok("pages:remove", {{"page", a}}, in_step("s1"));
  // Removals within one step share a trash entry: the second page joins the first, the label is
  // recounted to 2, and both pages carry the same deletedAt.
  ok("pages:remove", {{"page", b}}, in_step("s1"));
  auto trash = trash_operations();
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_EQ(trash[0]["trash"]["pages"], Json({a, b}));
  EXPECT_EQ(trash[0]["label"], "Delete 2 pages");
  EXPECT_EQ(doc("pages", a)["deletedAt"], doc("pages", b)["deletedAt"]);
  int64_t events = count("SELECT COUNT(*) FROM events");
  // Removing a page that is already in the trash is accepted but does nothing, so no second event
  // may appear.
  ok("pages:remove", {{"page", a}}, in_step("s1"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM events"), events);
  std::string c = page("C", "note");
  // Only the boolean true deletes for good. The string "true" is treated as an ordinary removal
  // and leaves the page in the trash.
  ok("pages:remove", {{"page", c}, {"permanent", "true"}});
  EXPECT_TRUE(doc("pages", c).contains("deletedAt"));
  // A page already in the trash can still be deleted for good, and its snapshots go with it.
  ok("pages:remove", {{"page", c}, {"permanent", true}});
  EXPECT_TRUE(doc("pages", c).is_null());
  EXPECT_EQ(count("SELECT COUNT(*) FROM snapshots WHERE key = '" + c + "'"), 0);
}

TEST_F(FamiliesTest, AttributesInsertUpdateRemove) {
  // The name is trimmed before it is stored. The arguments left out, object and config, are stored
  // as null.
  std::string a = ok("attributes:insert", {{"name", "  Size\n"}, {"type", "number"}}).get<std::string>();
  Json stored = doc("attributes", a);
  EXPECT_EQ(stored["name"], "Size");
  EXPECT_TRUE(stored["object"].is_null());
  EXPECT_TRUE(stored["config"].is_null());
  EXPECT_EQ(one("SELECT object FROM attributes WHERE id = '" + a + "'"), "NULL");
  EXPECT_EQ(fails("attributes:insert", Json::object()), "missing string arg: name");
  // A name that is not a string and a null config are both ignored, so an update never blanks
  // these fields by accident.
  ok("attributes:update", {{"attribute", a}, {"name", 5}, {"config", nullptr}});
  EXPECT_EQ(doc("attributes", a)["name"], "Size");
  ok("attributes:update", {{"attribute", a}, {"config", {{"unit", "mm"}}}});
  EXPECT_EQ(doc("attributes", a)["config"], Json({{"unit", "mm"}}));

  // The page sorts by the first attribute, so removing that attribute has to change the page as
  // well.
  std::string p = page("T", "table", {{"settings", {{"sorting", {{"attribute", a}}}, {"columns", Json::array()}}}});
  std::string b = attribute("Other");
  ok("attributes:remove", {{"attribute", a}}, in_step("s1"));
  ok("attributes:remove", {{"attribute", b}}, in_step("s1"));
  EXPECT_FALSE(doc("pages", p)["settings"].contains("sorting"));
  auto trash = trash_operations();
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_EQ(trash[0]["trash"]["attributes"], Json({a, b}));
  // What was cut out of the page is kept in the trash entry as a fragment, with the settings field
  // it came from and its place there.
  EXPECT_EQ(trash[0]["trash"]["fragments"][0]["field"], "sorting");
  EXPECT_EQ(trash[0]["trash"]["fragments"][0]["index"], 0);
  int64_t events = count("SELECT COUNT(*) FROM events");
  // As with pages, a repeated removal succeeds and logs no event.
  ok("attributes:remove", {{"attribute", a}}, in_step("s1"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM events"), events);
}

TEST_F(FamiliesTest, ValueUpdates) {
  std::string text = attribute("Text");
  std::string memo = attribute("Memo", "note");
  // US1 was not inserted as a record in this test and takes a value all the same. Compare US7
  // below, which is refused because it was inserted and then removed.
  ok("values:update", {{"record", "US1"}, {"attribute", text}, {"value", "a"}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM \"values\""), 1);
  // An empty string clears the value by removing its row. The null that follows finds no row and
  // is accepted.
  ok("values:update", {{"record", "US1"}, {"attribute", text}, {"value", ""}});
  ok("values:update", {{"record", "US1"}, {"attribute", text}, {"value", nullptr}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM \"values\""), 0);
  // A note attribute takes text only, so the number is refused and not converted.
  EXPECT_EQ(fails("values:update", {{"record", "US1"}, {"attribute", memo}, {"value", 3}}),
            "attribute " + memo + " is a note and takes a string");
  EXPECT_EQ(fails("values:update", Json::object()), "missing string arg: record");
  ok("records:insert", {{"object", "patent"}, {"records", {"US7"}}});
  ok("records:removeMany", {{"object", "patent"}, {"records", {"US7"}}});
  EXPECT_EQ(fails("values:update", {{"record", "US7"}, {"attribute", text}, {"value", "x"}}), "Patent US7 not found.");
}

TEST_F(FamiliesTest, NotesStepsAndSnapshots) {
  std::string p = page("N", "note");
  // The page starts at version 1, so three accepted steps bring it to version 4.
  EXPECT_EQ(ok("notes:submitSteps", {{"id", p}, {"version", 1}, {"steps", {"s1", "s2", "s3"}}, {"clientId", "c1"}}),
            Json({{"status", "synced"}}));
  // This client still stands at version 1. It gets every step after that version, with the client
  // of each, to rebase on; its own "x" is not stored, as the next answer shows.
  Json behind = ok("notes:submitSteps", {{"id", p}, {"version", 1}, {"steps", {"x"}}, {"clientId", "c2"}});
  EXPECT_EQ(behind, Json({{"status", "needs-rebase"}, {"steps", {"s1", "s2", "s3"}}, {"clientIds", {"c1", "c1", "c1"}}}));
  // From version 2 only the last two of the three steps are missing. Without steps of its own, the
  // call serves as a plain catch-up.
  Json partly = ok("notes:submitSteps", {{"id", p}, {"version", 2}});
  EXPECT_EQ(partly["steps"], Json({"s2", "s3"}));
  // Version 4 is the start version 1 plus the three steps. A snapshot there makes those steps
  // redundant, and they are deleted.
  EXPECT_EQ(ok("snapshots:submit", {{"id", p}, {"version", 4}, {"content", R"({"type":"doc"})"}}), Json());
  EXPECT_EQ(count("SELECT COUNT(*) FROM deltas"), 0);
  // Sending the same version again overwrites its content and adds no second snapshot.
  ok("snapshots:submit", {{"id", p}, {"version", 4}, {"content", R"({"type":"doc","v":2})"}});
  EXPECT_EQ(one("SELECT content FROM snapshots WHERE key = '" + p + "' AND version = 4"), R"({"type":"doc","v":2})");

  std::string memo = attribute("Memo", "note");
  std::string cell = ok("notes:insert", {{"attribute", memo}, {"record", "US1"}}).get<std::string>();
  // There is one note per attribute and record: asking again returns the existing id and does not
  // write a second first snapshot.
  EXPECT_EQ(ok("notes:insert", {{"attribute", memo}, {"record", "US1"}}), cell);
  EXPECT_EQ(count("SELECT COUNT(*) FROM snapshots WHERE key = '" + cell + "'"), 1);
  Json content = {{"type", "doc"}, {"content", {{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", "Hi"}}}}}}}};
  // For a note in a cell, the text of the snapshot is also copied into the value row as its
  // summary, here "Hi". The result reports that values changed, which is what turns this mutation
  // into a change notice.
  EXPECT_EQ(ok("notes:submitSnapshot", {{"id", cell}, {"version", 2}, {"content", content.dump()}}),
            Json({{"values", true}}));
  EXPECT_EQ(doc("values", cell)["value"]["summary"], "Hi");
  // The message goes on with a generated id, so only its first ten characters, "attribute " with
  // the space, are compared.
  EXPECT_EQ(fails("notes:insert", {{"attribute", attribute("Plain")}, {"record", "US1"}}).substr(0, 10), "attribute ");
  ok("snapshots:remove", {{"id", cell}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM snapshots WHERE key = '" + cell + "'"), 0);
}

TEST_F(FamiliesTest, ProductsFamily) {
  // A product may be created without a name; the name is then stored as null, and the id has 32
  // characters.
  Json id = ok("products:insert", Json::object());
  ASSERT_TRUE(id.is_string());
  EXPECT_EQ(id.get<std::string>().size(), 32u);
  EXPECT_TRUE(doc("products", id)["name"].is_null());
  std::string a = ok("products:insert", {{"name", "Alpha"}}).get<std::string>();
  // This record page belongs to the product through settings.record, so the rename must reach it.
  // The other page points at US1 and must keep its name.
  std::string rp = page("Alpha", "record", {{"settings", {{"record", a}}}});
  std::string other = page("Other", "record", {{"settings", {{"record", "US1"}}}});
  ok("products:rename", {{"name", "Beta"}, {"product", a}});
  EXPECT_EQ(doc("products", a)["name"], "Beta");
  EXPECT_FALSE(doc("products", a).contains("updated_at"));
  EXPECT_EQ(doc("pages", rp)["name"], "Beta");
  EXPECT_EQ(doc("pages", other)["name"], "Other");

  std::string table = page("T", "table", {{"settings", {{"columns", {{{"id", "title"}}, {{"id", a}}}}}}});
  // The repeated id, the number and the unknown id are all passed over, so one product is removed.
  // The return value is the id of the trash entry.
  Json trash_id = ok("products:removeMany", {{"products", {a, a, 7, "missing"}}}, in_step("s1"));
  ASSERT_TRUE(trash_id.is_string());
  Json op = doc("operations", trash_id);
  // The entry lists what left with the product: its record page and the one column that named it
  // in the table.
  EXPECT_EQ(op["trash"]["products"], Json({a}));
  EXPECT_EQ(op["trash"]["pages"], Json({rp}));
  EXPECT_EQ(op["trash"]["fragments"].size(), 1u);
  EXPECT_EQ(doc("pages", table)["settings"]["columns"], Json({{{"id", "title"}}}));
  EXPECT_EQ(one("SELECT doc ->> '$.description' FROM events WHERE doc ->> '$.action' = 'delete_product'"),
            "1 product(s) deleted");
  std::string b = ok("products:insert", {{"name", "Gamma"}}).get<std::string>();
  // The same step extends the same trash entry, so the same id comes back. With the product
  // already gone, the next call has nothing to remove and returns null.
  EXPECT_EQ(ok("products:remove", {{"product", b}}, in_step("s1")), trash_id);
  EXPECT_EQ(ok("products:remove", {{"product", b}}, in_step("s1")), Json());
}

// Records out and back in: the record pages and the view entries taken out with
// them return, the trash entry goes, and the registry counts follow.
TEST_F(FamiliesTest, RecordsRoundTripThroughTheTrash) {
  // US1 is given twice in one call, so it is both inserted and reported as a duplicate; the number
  // 3 is dropped without a word. The registry then counts two patents.
  EXPECT_EQ(ok("records:insert", {{"object", "patent"}, {"records", {"US1", "US1", "US2", 3}}}),
            Json({{"inserted", {"US1", "US2"}}, {"duplicates", {"US1"}}}));
  EXPECT_EQ(rows(registry(), "SELECT numPatents FROM databases")[0], "2");
  std::string rp = page("US1", "record", {{"settings", {{"record", "US1"}}}});
  // The middle column is tied to US1 by its id, "US1-claim-1". It has to leave with the record,
  // while "title" and "x" stay.
  std::string table =
      page("T", "table", {{"settings", {{"columns", {{{"id", "title"}}, {{"id", "US1-claim-1"}}, {{"id", "x"}}}}}}});

  // US9 was not in the database, so it is missing from the answer and causes no error.
  EXPECT_EQ(ok("records:removeMany", {{"object", "patent"}, {"records", {"US1", "US9"}}}, in_step("s1")),
            Json({{"removed", {"US1"}}}));
  EXPECT_EQ(rows(registry(), "SELECT numPatents FROM databases")[0], "1");
  EXPECT_TRUE(doc("pages", rp).contains("deletedAt"));
  EXPECT_EQ(doc("pages", table)["settings"]["columns"].size(), 2u);
  auto trash = trash_operations();
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_EQ(trash[0]["trash"]["records"], Json({"US1"}));
  EXPECT_EQ(trash[0]["trash"]["pages"], Json({rp}));
  EXPECT_EQ(one("SELECT doc ->> '$.description' FROM events WHERE doc ->> '$.action' = 'delete_patents'"),
            "1 patent(s) removed from database");

  // Removing US1 again still names it as removed but must not add a second trash entry, or the
  // later insert would not empty the trash.
  EXPECT_EQ(ok("records:removeMany", {{"object", "patent"}, {"records", {"US1"}}}), Json({{"removed", {"US1"}}}));
  EXPECT_EQ(trash_operations().size(), 1u);

  // US1 counts as inserted and not as a duplicate, since it was in the trash. The insert brings
  // back everything that was removed along with it.
  EXPECT_EQ(ok("records:insert", {{"object", "patent"}, {"records", {"US1"}}}),
            Json({{"inserted", {"US1"}}, {"duplicates", Json::array()}}));
  EXPECT_FALSE(doc("pages", rp).contains("deletedAt"));
  // The column returns to its old place between the other two and is not added at the end.
  EXPECT_EQ(doc("pages", table)["settings"]["columns"],
            Json({{{"id", "title"}}, {{"id", "US1-claim-1"}}, {{"id", "x"}}}));
  EXPECT_TRUE(trash_operations().empty());
  EXPECT_EQ(rows(registry(), "SELECT numPatents FROM databases")[0], "2");
  // The count is also kept in the database's own metadata and must agree with the registry.
  EXPECT_EQ(one("SELECT doc ->> '$.metadata.counts.patent' FROM databases"), "2");
}

TEST_F(FamiliesTest, RecordKindsAndCache) {
  EXPECT_EQ(fails("records:insert", {{"object", "book"}}), "unknown record kind: book");
  // A missing object is reported as kind "none".
  EXPECT_EQ(fails("records:insert", Json::object()), "unknown record kind: none");
  // Patents are a valid kind for records:insert, but the cache does not take them.
  EXPECT_EQ(fails("records:cache", {{"object", "patent"}}), "unknown record kind: patent");
  ok("records:insert", {{"object", "paper"}, {"records", {"W1", "W2"}}});
  std::string dirty = one("SELECT paperExportDirty FROM databases");
  // Three kinds of row: W1 keeps its known fields and loses "junk"; W2 has a null document and is
  // marked missing; the row whose id is a number is skipped.
  ok("records:cache", {{"object", "paper"},
                       {"rows", {{{"id", "W1"}, {"doc", {{"title", "T"}, {"junk", 1}, {"id", "W1"}}}},
                                 {{"id", "W2"}, {"doc", nullptr}},
                                 {{"id", 5}}}}});
  EXPECT_EQ(one("SELECT corpus || ' ' || doc FROM papers WHERE id = 'W1'"), R"(cached {"id":"W1","title":"T"})");
  EXPECT_EQ(one("SELECT corpus || ' ' || coalesce(doc, 'none') FROM papers WHERE id = 'W2'"), "missing none");
  // The counter goes up by one for the whole call, not once for each cached row.
  EXPECT_EQ(one("SELECT paperExportDirty FROM databases"), std::to_string(std::stoll(dirty) + 1));
}

TEST_F(FamiliesTest, Mappings) {
  // The claim has to be a whole number. Both 2.5 and the string "2" get the same answer as a claim
  // that was left out.
  EXPECT_EQ(fails("mappings:upsert", {{"record", "US1"}, {"attribute", "P"}, {"claim", 2.5}, {"kind", "product"}}),
            "missing number arg: claim");
  EXPECT_EQ(fails("mappings:upsert", {{"record", "US1"}, {"attribute", "P"}, {"claim", "2"}, {"kind", "product"}}),
            "missing number arg: claim");
  EXPECT_EQ(fails("mappings:upsert", {{"record", "US1"}, {"attribute", "P"}, {"claim", 2}, {"kind", "page"}}),
            "unknown mapping target kind: page");
  // The claim inside the value is checked against the claim argument by type too: 2.0 does not
  // pass for 2.
  EXPECT_EQ(fails("mappings:upsert", {{"record", "US1"}, {"attribute", "P"}, {"claim", 2}, {"kind", "product"},
                                      {"value", {{"kind", "product"}, {"claim", 2.0}}}}),
            "value must be the product mapping value of claim 2.");
  // One mapping can cover several products, joined by "+" in the attribute. The entry "x" in
  // dependsOn is not a number and is filtered out, which leaves [1, 2].
  Json args = {{"record", "US1"}, {"attribute", "P1+P2"}, {"claim", 3}, {"kind", "product"}, {"dependsOn", {1, "x", 2}}};
  std::string id = ok("mappings:upsert", args).get<std::string>();
  // Repeating the same upsert finds the existing row and returns its id, so the table still holds
  // one value.
  EXPECT_EQ(ok("mappings:upsert", args), id);
  EXPECT_EQ(count("SELECT COUNT(*) FROM \"values\""), 1);
  EXPECT_EQ(doc("values", id)["value"], Json({{"claim", 3}, {"dependsOn", {1, 2}}, {"kind", "product"}}));

  // A new value must keep the claim the row was created with, 3; it cannot move the mapping to
  // claim 4.
  EXPECT_EQ(fails("mappings:value", {{"id", id}, {"value", {{"kind", "product"}, {"claim", 4}}}}),
            "value must be the product mapping value of claim 3.");
  // The score is accepted but not stored while the value has no result. Once the value has matched
  // and total, the same call stores it.
  ok("mappings:score", {{"id", id}, {"score", 0.5}});
  EXPECT_FALSE(doc("values", id)["value"].contains("score"));
  ok("mappings:value", {{"id", id}, {"value", {{"kind", "product"}, {"claim", 3}, {"matched", 1}, {"total", 2}}}});
  ok("mappings:score", {{"id", id}, {"score", 0.5}});
  EXPECT_EQ(doc("values", id)["value"]["score"], 0.5);
  EXPECT_EQ(fails("mappings:score", {{"id", id}}), "missing number arg: score");
  // The row is looked up before the value is checked, so the invalid value 1 does not come into
  // it.
  EXPECT_EQ(fails("mappings:value", {{"id", "nope"}, {"value", 1}}), "mapping row not found: nope");

  // The upsert above did not need these product rows. They are added now so that the removal can
  // turn P1 and P2 into names for the trash entry.
  ASSERT_TRUE(db().execute("INSERT INTO products (id, doc) VALUES ('P1', '{\"_id\":\"P1\",\"name\":\"Alpha\"}'), "
                           "('P2', '{\"_id\":\"P2\",\"name\":\"Beta\"}')")
                  .ok());
  ok("mappings:remove", {{"id", id}}, in_step("s1"));
  auto trash = trash_operations();
  ASSERT_EQ(trash.size(), 1u);
  // The name is put together from the record, the claim and the product names, with "P1+P2" shown
  // as "Alpha + Beta".
  EXPECT_EQ(trash[0]["trash"]["names"], Json({"US1 · Claim 3 · Alpha + Beta"}));
}

// A chart moved between two others has a fractional order; the next insert still
// goes after it.
TEST_F(FamiliesTest, ChartOrdersColoursAndRemoval) {
  // Made without a chart config, so the dashboard is still empty and the first insert gets order
  // 1024.
  std::string dash = page("Dash", "dashboard");
  Json bar = {{"type", "bar"}, {"subdivideBy", {{"kind", "list"}, {"attribute", "A"}}}};
  std::string c1 = ok("charts:insert", {{"page", dash}, {"config", bar}}).get<std::string>();
  std::string c2 = ok("charts:insert", {{"page", dash}, {"config", bar}}).get<std::string>();
  EXPECT_EQ(order_of("charts", c1), 1024);
  EXPECT_EQ(order_of("charts", c2), 2048);
  // Both charts subdivide by A, and it is listed once.
  EXPECT_EQ(doc("databases", kDb)["settings"]["colored"], Json({"A"}));
  EXPECT_TRUE(doc("charts", c1)["width"].is_null());
  ok("charts:move", {{"chart", c2}, {"order", 1536.5}});
  ok("charts:move", {{"chart", c1}, {"order", 1536.5}});
  // The highest order is now 1536.5, so the new chart goes 1024 further on, which as a whole
  // number is 2560. Without a config, an empty object is stored.
  std::string c3 = ok("charts:insert", {{"page", dash}}).get<std::string>();
  EXPECT_EQ(order_of("charts", c3), 2560);
  EXPECT_EQ(doc("charts", c3)["config"], Json::object());

  Json sankey = {{"type", "sankey"}, {"x", {{"kind", "list"}, {"attribute", "S"}}}, {"columnSources", {"papers"}}};
  ok("charts:update", {{"chart", c3}, {"config", sankey}});
  // The sankey chart's x attribute S is not entered in the colored list, which still holds only A.
  EXPECT_EQ(doc("databases", kDb)["settings"]["colored"], Json({"A"}));
  ok("charts:resize", {{"chart", c3}, {"width", 2}, {"height", nullptr}});
  EXPECT_EQ(doc("charts", c3)["width"], 2);
  EXPECT_EQ(fails("charts:update", {{"chart", "nope"}}), "doc not found: charts/nope");

  ok("charts:remove", {{"chart", c1}}, in_step("s1"));
  ok("charts:remove", {{"chart", c2}}, in_step("s1"));
  // Two of the three charts are gone, so c3 is the last one on its dashboard and must stay.
  EXPECT_EQ(fails("charts:remove", {{"chart", c3}}), "A dashboard must have at least one chart.");
  auto trash = trash_operations();
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_EQ(trash[0]["trash"]["page"], dash);
  EXPECT_EQ(trash[0]["trash"]["names"], Json({"Untitled chart", "Untitled chart"}));
  // A chart that is already removed is answered with null. That comes before the rule about the
  // last chart, which would otherwise refuse this call as well.
  EXPECT_EQ(ok("charts:remove", {{"chart", c1}}), Json());
}

TEST_F(FamiliesTest, AgentsConversation) {
  // A parent that is not a string stays in the document, but the indexed column is left empty.
  std::string agent = ok("agents:insert", {{"parent", 42}}).get<std::string>();
  EXPECT_EQ(one("SELECT coalesce(parent, 'none') FROM agents"), "none");
  EXPECT_EQ(doc("agents", agent)["parent"], 42);
  ok("agents:append", {{"agent", agent}, {"messages", {{{"id", "m1"}}, {{"id", "m2"}}, "plain"}}, {"title", "First"}});
  // The message m2 is already stored and is skipped by its id. An id that is not a string cannot
  // match, so that message is appended as number 4.
  ok("agents:append", {{"agent", agent}, {"messages", {{{"id", "m2"}}, {{"id", 9}}}}, {"title", "Second"},
                       {"error", "boom"}});
  EXPECT_EQ(rows("SELECT seq || ':' || doc FROM messages ORDER BY seq"),
            (std::vector<std::string>{"1:{\"id\":\"m1\"}", "2:{\"id\":\"m2\"}", "3:\"plain\"", "4:{\"id\":9}"}));
  Json stored = doc("agents", agent);
  // The first title stays; a later one does not replace it. An error, on the other hand, takes
  // effect at once and sets the status to failed.
  EXPECT_EQ(stored["title"], "First");
  EXPECT_EQ(stored["status"], "failed");
  EXPECT_EQ(stored["error"], "boom");
  // The column repeats the time in the document, so the two must be written together.
  EXPECT_EQ(one("SELECT lastMessageAt FROM agents"), stored["lastMessageAt"].dump());
  ok("agents:updateOrder", {{"agent", agent}, {"order", 3}});
  EXPECT_EQ(doc("agents", agent)["order"], 3);
  EXPECT_EQ(fails("agents:append", {{"agent", "nope"}}), "doc not found: agents/nope");
}

TEST_F(FamiliesTest, LegacyMappingSplit) {
  // One old row holds several claims. Claim 2 is listed twice and claim 3 is marked dropped, so
  // two claims remain, 1 and 2.
  Json legacy = {{"_id", "L1"},
                 {"record", "US1"},
                 {"attribute", "T1"},
                 {"target", {{"kind", "patent"}}},
                 {"search", "s"},
                 {"value", {{"summaries", {{{"claim", 1}}, {{"claim", 2}}, {{"claim", 2}}, {{"claim", 3}, {"dropped", true}}}}}}};
  ASSERT_TRUE(db().execute("INSERT INTO \"values\" (id, record, attribute, doc) VALUES ('L1', 'US1', 'T1', ?1)",
                           {legacy.dump()})
                  .ok());
  // These keys are made of attribute, record and claim, so "T1:US1:2" is the note of claim 2 and
  // "T1:US1:3" that of the dropped claim.
  ASSERT_TRUE(db().execute("INSERT INTO snapshots (key, version, content) VALUES ('T1:US1:2', 1, 'two'), "
                           "('T1:US1:3', 1, 'three')")
                  .ok());
  // Only claim 1 is given a finished value. For claim 2 the split has to build one from the old
  // row, with the claim and the kind of its target.
  Json values = {{"L1", {{{"kind", "patent"}, {"claim", 1}, {"note", "n"}}}}};
  EXPECT_EQ(ok("mapping_claims:split", {{"values", values}}), 1);
  auto ids = rows("SELECT id FROM \"values\" ORDER BY rowid");
  ASSERT_EQ(ids.size(), 2u);
  // The first claim keeps the old row and its id, so references to L1 still hold; claim 2 gets a
  // new row. The old target and search fields are taken off L1.
  EXPECT_EQ(ids[0], "L1");
  EXPECT_EQ(doc("values", "L1")["value"], Json({{"claim", 1}, {"kind", "patent"}, {"note", "n"}}));
  EXPECT_FALSE(doc("values", "L1").contains("target"));
  EXPECT_FALSE(doc("values", "L1").contains("search"));
  EXPECT_EQ(doc("values", ids[1])["value"], Json({{"claim", 2}, {"kind", "patent"}}));
  // The note of claim 2 moves to the id of its new row, and the note of the dropped claim is
  // deleted.
  EXPECT_EQ(one("SELECT key FROM snapshots WHERE content = 'two'"), ids[1]);
  EXPECT_EQ(count("SELECT COUNT(*) FROM snapshots WHERE content = 'three'"), 0);
  EXPECT_EQ(one("SELECT doc ->> '$.metadata.mapping_claim_values' FROM databases"), "1");
  // A second run finds nothing left to split, so the mutation can be repeated without harm.
  EXPECT_EQ(ok("mapping_claims:split", Json::object()), 0);

  // The first entry overwrites the snapshot it names. The second has a version that is not a whole
  // number and must not make the call fail.
  ok("mapping_refs:rewrite", {{"snapshots", {{{"key", ids[1]}, {"version", 1}, {"content", "TWO"}},
                                             {{"key", ids[1]}, {"version", 2.5}, {"content", "x"}}}}});
  EXPECT_EQ(one("SELECT content FROM snapshots WHERE key = '" + ids[1] + "'"), "TWO");
  EXPECT_EQ(fails("mapping_refs:rewrite", {{"snapshots", {{{"key", "k"}}}}}), "missing string arg: content");
}

}  // namespace
}  // namespace store::localdb::testing
