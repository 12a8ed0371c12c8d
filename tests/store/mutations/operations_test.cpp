// Undo and redo writes (operations:apply), history pruning (operations:retire), the
// trash purge (operations:finalize) and the note trash entry of dropped note cells.
#include <gtest/gtest.h>

#include "store/mutations/mutation_fixture.h"

namespace store::localdb::testing {
namespace {

// Feeds hand-written lists of writes to operations:apply and then checks documents, trash entries,
// events and the registry row. A write names its kind and what it expects to find; when that no
// longer holds, the answer is an ordinary result with status conflict, while a malformed write is
// an error. Removing something stamps it with deletedAt and leaves a trash operation carrying the
// same time. The finalize tests at the end look that operation up and pass its time back as the
// fence that permits the purge.
class OperationsTest : public MutationTest {
 protected:
  // Extra arguments, such as an event, travel beside the writes. A conflict still counts as
  // success here, so callers have to look at the status in the answer.
  Json apply(const Json& writes, const Json& extra = Json::object()) {
    Json args = extra;
    args["writes"] = writes;
    return ok("operations:apply", args);
  }
  std::string page(const std::string& name, const std::string& type = "table") {
    return ok("pages:insert", {{"type", type}, {"name", name}}).get<std::string>();
  }
  std::string attribute(const std::string& name, const std::string& type = "text") {
    return ok("attributes:insert", {{"name", name}, {"type", type}}).get<std::string>();
  }
  void add_operation(const std::string& id, const Json& doc) {
    ASSERT_TRUE(db().execute("INSERT INTO operations (id, doc) VALUES (?1, ?2)", {id, doc.dump()}).ok());
  }
};

TEST_F(OperationsTest, EmptyOrMissingWritesApplyAndKeepTheEvent) {
  int64_t events = count("SELECT COUNT(*) FROM events");
  EXPECT_EQ(apply(Json::array(), {{"event", {{"action", "undo"}, {"description", "Undone"}}}}),
            Json({{"status", "applied"}}));
  // Writes that are not a list count as an empty list. This call brings no event, so the total
  // below rises by one only.
  EXPECT_EQ(ok("operations:apply", {{"writes", "nope"}}), Json({{"status", "applied"}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM events"), events + 1);
  // The event was passed without a category, and database is filled in.
  EXPECT_EQ(one("SELECT doc ->> '$.category' FROM events WHERE doc ->> '$.action' = 'undo'"), "database");
}

TEST_F(OperationsTest, MalformedWritesFail) {
  struct Case {
    Json write;
    std::string message;
  };
  // Each write breaks one rule. With no kind the message ends after the colon, and the cell write
  // has its record, so the attribute is the first argument found missing.
  const Case cases[] = {
      {{{"key", "x"}}, "unknown apply write: "},
      {{{"kind", "rename"}}, "unknown apply write: rename"},
      {{{"kind", "doc"}}, "missing string arg: key"},
      {{{"kind", "cell"}, {"record", "r"}}, "missing string arg: attribute"},
      {{{"kind", "fields"}, {"table", "agents"}, {"id", "a"}}, "unknown fields table: agents"},
      {{{"kind", "stamp"}, {"table", "events"}, {"ids", {"e1"}}}, "unknown stamp table: events"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fails("operations:apply", {{"writes", {c.write}}}), c.message) << c.write.dump();
  }
  // The table refused above is accepted when there are no ids: with nothing to stamp, its name
  // does not matter.
  EXPECT_EQ(apply({{{"kind", "stamp"}, {"table", "events"}, {"ids", Json::array()}}}), Json({{"status", "applied"}}));
}

// Guards are all checked before any write: a later conflict keeps the earlier
// write from happening.
TEST_F(OperationsTest, ConflictWritesNothing) {
  std::string p = page("Before");
  std::string a = attribute("Color");
  ok("values:update", {{"record", "US1"}, {"attribute", a}, {"value", "red"}});
  Json database = doc("databases", kDb);
  std::string listed_at = rows(registry(), "SELECT updated_at FROM databases")[0];
  // The first write could be applied by itself. The second expects an empty cell (expect is null)
  // while US1 holds "red", so the page must keep its old name.
  Json answer = apply({{{"kind", "fields"}, {"table", "pages"}, {"id", p}, {"set", {{"name", "After"}}}},
                       {{"kind", "cell"}, {"record", "US1"}, {"attribute", a}, {"expect", nullptr}}});
  EXPECT_EQ(answer, Json({{"status", "conflict"}, {"reason", "This cell has changed since then."}}));
  EXPECT_EQ(doc("pages", p)["name"], "Before");
  EXPECT_EQ(doc("databases", kDb), database);  // no count refresh after a conflict
  EXPECT_EQ(rows(registry(), "SELECT updated_at FROM databases")[0], listed_at);
  // A reason given in the write replaces the default text.
  answer = apply({{{"kind", "cell"}, {"record", "US1"}, {"attribute", a}, {"expect", nullptr}, {"reason", "Stale"}}});
  EXPECT_EQ(answer["reason"], "Stale");
}

TEST_F(OperationsTest, CellWriteRebuildsTheValueDocument) {
  std::string a = attribute("Notes");
  // The row brings its own search, sorting and deletedAt, to show that a restored cell is live and
  // has its search text worked out again, while _creationTime and unknown members such as extra
  // are kept.
  Json row = {{"_id", "v1"}, {"_creationTime", 42}, {"value", "hello"}, {"search", "x"}, {"sorting", "y"},
              {"deletedAt", 5},  {"extra", 1}};
  EXPECT_EQ(apply({{{"kind", "cell"}, {"record", "US1"}, {"attribute", a}, {"expect", nullptr}, {"row", row}}}),
            Json({{"status", "applied"}}));
  Json stored = doc("values", "v1");
  EXPECT_EQ(stored["_creationTime"], 42);
  EXPECT_EQ(stored["value"], "hello");
  EXPECT_EQ(stored["extra"], 1);
  EXPECT_EQ(stored["database"], kDb);
  EXPECT_EQ(stored["org"], "org1");
  EXPECT_FALSE(stored.contains("deletedAt"));
  EXPECT_EQ(stored["search"], "hello");  // from the attribute check, not from the row
  // The same cell again keeps the live row's id; no row deletes it.
  apply({{{"kind", "cell"}, {"record", "US1"}, {"attribute", a}, {"expect", {{"value", "hello"}}},
          {"row", {{"_id", "v2"}, {"value", "bye"}}}}});
  EXPECT_EQ(rows("SELECT id FROM \"values\""), std::vector<std::string>{"v1"});
  EXPECT_EQ(doc("values", "v1")["value"], "bye");
  // The guard names the value alone although the stored document has more members, so a match does
  // not need the whole document.
  apply({{{"kind", "cell"}, {"record", "US1"}, {"attribute", a}, {"expect", {{"value", "bye"}}}}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM \"values\""), 0);
}

TEST_F(OperationsTest, StampAndUnstampOfRecords) {
  ok("records:insert", {{"object", "patent"}, {"records", {"US1"}}});
  ASSERT_TRUE(db().execute("UPDATE patents SET deletedAt = 200").ok());
  // An unstamp must name the exact time of the removal. Here 100 meets a stored 200 and conflicts,
  // which keeps an old undo from reviving a record that was removed again later.
  Json unstamp = {{"kind", "unstamp"}, {"table", "patents"}, {"ids", {"US1"}}, {"deletedAt", 100}};
  EXPECT_EQ(apply(Json::array({unstamp})), Json({{"status", "conflict"}, {"reason", "unstamp changed"}}));
  unstamp["deletedAt"] = 200;
  EXPECT_EQ(apply(Json::array({unstamp}))["status"], "applied");
  EXPECT_EQ(one("SELECT deletedAt FROM patents"), "NULL");
  // One id without a row refuses the whole list. US1 stays unstamped, which is why stamping it
  // alone succeeds afterwards.
  Json stamp = {{"kind", "stamp"}, {"table", "patents"}, {"ids", {"US1", "US9"}}, {"deletedAt", 300}};
  EXPECT_EQ(apply(Json::array({stamp}))["status"], "conflict");  // US9 has no row
  stamp["ids"] = {"US1"};
  EXPECT_EQ(apply(Json::array({stamp}))["status"], "applied");
  EXPECT_EQ(one("SELECT deletedAt FROM patents"), "300");
}

TEST_F(OperationsTest, StampAndUnstampOfDocuments) {
  std::string p = page("P");
  EXPECT_EQ(apply({{{"kind", "stamp"}, {"table", "pages"}, {"ids", {p}}, {"deletedAt", 77}}})["status"], "applied");
  EXPECT_EQ(doc("pages", p)["deletedAt"], 77);
  // A page that is already stamped cannot be stamped again. The 77 stays in place, so the unstamp
  // that names 77 still matches.
  EXPECT_EQ(apply({{{"kind", "stamp"}, {"table", "pages"}, {"ids", {p}}, {"deletedAt", 78}}})["status"], "conflict");
  EXPECT_EQ(apply({{{"kind", "unstamp"}, {"table", "pages"}, {"ids", {p}}, {"deletedAt", 77}}})["status"], "applied");
  // Unstamping takes the member out of the document instead of leaving a null.
  EXPECT_FALSE(doc("pages", p).contains("deletedAt"));
}

TEST_F(OperationsTest, FieldsWrites) {
  std::string p = page("P");
  std::string product = ok("products:insert", {{"name", "Widget"}}).get<std::string>();
  Json before = doc("pages", p);
  // One write can guard, set and unset together: name goes from P to Q and settings disappears.
  apply({{{"kind", "fields"}, {"table", "pages"}, {"id", p}, {"expect", {{"name", "P"}}}, {"set", {{"name", "Q"}}},
          {"unset", {"settings"}}}});
  Json after = doc("pages", p);
  EXPECT_EQ(after["name"], "Q");
  EXPECT_FALSE(after.contains("settings"));
  // Equality is allowed because both changes may fall in the same millisecond.
  EXPECT_GE(after["updated_at"].get<int64_t>(), before["updated_at"].get<int64_t>());
  apply({{{"kind", "fields"}, {"table", "products"}, {"id", product}, {"set", {{"name", "Gadget"}}}}});
  // Comparing the whole document shows that a product, unlike a page, gains no updated_at. The
  // creation time is read back because the test cannot predict it.
  EXPECT_EQ(doc("products", product), Json({{"_creationTime", doc("products", product)["_creationTime"]},
                                            {"_id", product},
                                            {"database", kDb},
                                            {"name", "Gadget"},
                                            {"org", "org1"}}));
  // Renaming through a fields write has to reach the registry listing too, as databases:rename
  // does.
  apply({{{"kind", "fields"}, {"table", "databases"}, {"id", kDb}, {"set", {{"name", "Renamed"}}}}});
  EXPECT_EQ(rows(registry(), "SELECT name FROM databases")[0], "Renamed");
  // A missing row is a conflict, not an error, and the default reason is built from the table and
  // the id.
  EXPECT_EQ(apply({{{"kind", "fields"}, {"table", "pages"}, {"id", "missing"}}}),
            Json({{"status", "conflict"}, {"reason", "pages missing changed"}}));
}

TEST_F(OperationsTest, DocWritesRestoreNoteContent) {
  std::string p = page("Note", "note");
  ok("snapshots:submit", {{"id", p}, {"version", 2}, {"content", R"({"type":"doc","content":[{"type":"text","text":"v2"}]})"}});
  // Here expect is the latest version the note must have, and write is the version whose content
  // is to come back.
  Json write = {{"kind", "doc"}, {"key", p}, {"expect", 2}, {"write", 1}};
  // The same write is passed twice, and both guards see version 2 because they run before either
  // write. The content of version 1 is then appended as version 3 and again as 4; history grows
  // and nothing is overwritten.
  EXPECT_EQ(apply(Json::array({write, write}))["status"], "applied");
  EXPECT_EQ(rows("SELECT version FROM snapshots ORDER BY version"), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(one("SELECT content FROM snapshots WHERE version = 4"), one("SELECT content FROM snapshots WHERE version = 1"));
  write["expect"] = 2;  // the latest is 4 now
  EXPECT_EQ(apply(Json::array({write})), Json({{"status", "conflict"}, {"reason", p + " changed"}}));
}

TEST_F(OperationsTest, OperationWritesAndRetire) {
  // The document has neither _id nor size; both are filled in when it is stored.
  Json written = {{"step", "s1"}, {"state", "undone"}, {"label", ""}};
  apply({{{"kind", "operation"}, {"id", "op1"}, {"expect", nullptr}, {"doc", written}}});
  Json stored = doc("operations", "op1");
  EXPECT_EQ(stored["_id"], "op1");
  EXPECT_EQ(stored["state"], "undone");
  EXPECT_TRUE(stored["size"].is_number_integer());
  // A null expect means that no such operation may exist yet. Now op1 does, so the same guard
  // conflicts.
  EXPECT_EQ(apply({{{"kind", "operation"}, {"id", "op1"}, {"expect", nullptr}}})["status"], "conflict");
  // Unlike op1 this operation holds a trash entry, which decides how retire treats it.
  add_operation("t1", {{"_id", "t1"}, {"step", "s1"}, {"state", "done"}, {"stackedAt", 5}, {"trash", {{"kind", "page"}}},
                       {"deletedAt", 5}});
  // An id without a row and a repeated id are both accepted. The second t1 meets an operation that
  // has already been stripped.
  ok("operations:retire", {{"operations", {"op1", "t1", "nothing", "t1"}}});
  EXPECT_TRUE(doc("operations", "op1").is_null());
  // Retiring deletes op1 outright, but t1 has to remain for the trash. It loses only the members
  // that place it in the undo history and keeps its deletion time.
  Json kept = doc("operations", "t1");
  EXPECT_FALSE(kept.contains("step"));
  EXPECT_FALSE(kept.contains("state"));
  EXPECT_FALSE(kept.contains("stackedAt"));
  EXPECT_EQ(kept["deletedAt"], 5);
}

TEST_F(OperationsTest, DroppedNotesBecomeOneTrashEntry) {
  std::string a = attribute("Memo", "note");
  for (const char* record : {"US1", "US2", "US3"})
    ok("values:update", {{"record", record}, {"attribute", a}, {"value", "text"}});
  // Three separate calls share one step, and their notes are gathered in a single trash entry
  // instead of three.
  for (const char* record : {"US1", "US2", "US3"})
    ok("values:update", {{"record", record}, {"attribute", a}, {"value", ""}}, in_step("clear"));
  auto trash = trash_operations();
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_EQ(trash[0]["trash"]["kind"], "note");
  EXPECT_EQ(trash[0]["trash"]["values"].size(), 3u);
  // All three cells carry the entry's own deletedAt, so one time is enough to find them again for
  // a restore or a purge.
  EXPECT_EQ(count("SELECT COUNT(*) FROM \"values\" WHERE doc ->> '$.deletedAt' = " + trash[0]["deletedAt"].dump()), 3);
  EXPECT_EQ(rows("SELECT doc ->> '$.description' FROM events WHERE doc ->> '$.action' = 'delete_note'"),
            (std::vector<std::string>{"Note Memo · US1 deleted", "Note Memo · US2 deleted", "Note Memo · US3 deleted"}));
  // An empty list of values is accepted even though no product P was inserted.
  ok("products:update", {{"product", "P"}, {"values", Json::array()}});
}

// Adds what the purge tests share: finding the trash operation that a removal left, and finalizing
// it with a matching or a shifted fence.
class FinalizeTest : public OperationsTest {
 protected:
  Json trash_of(std::string_view kind) {
    for (auto& op : trash_operations())
      if (op["trash"]["kind"] == kind) return op;
    // This failure does not stop the test; the caller goes on with an empty object.
    ADD_FAILURE() << "no trash operation of kind " << kind;
    return Json::object();
  }
  void finalize(const Json& op, int64_t fence_shift = 0) {
    // With no shift the fence equals the operation's deletedAt, the value for which the purge goes
    // ahead.
    ok("operations:finalize", {{"operation", op["_id"]}, {"fence", op["deletedAt"].get<int64_t>() + fence_shift}});
  }
};

TEST_F(FinalizeTest, ArgumentsAndFence) {
  EXPECT_EQ(fails("operations:finalize", {{"fence", 1}}), "missing string arg: operation");
  // The fence must be a whole number: 1.5 is reported as missing.
  EXPECT_EQ(fails("operations:finalize", {{"operation", "x"}, {"fence", 1.5}}), "missing number arg: fence");
  // An unknown operation is no error; the answer is null, so finalizing something already gone
  // does no harm.
  EXPECT_EQ(ok("operations:finalize", {{"operation", "x"}, {"fence", 1}}), Json());
  std::string p = page("P");
  ok("pages:remove", {{"page", p}});
  Json op = trash_of("page");
  // A fence one above the removal time matches nothing, so page and trash entry stay. The next
  // call uses the exact time and purges both.
  finalize(op, 1);
  EXPECT_FALSE(doc("pages", p).is_null());
  finalize(op);
  EXPECT_TRUE(doc("pages", p).is_null());
  EXPECT_TRUE(trash_operations().empty());
  EXPECT_EQ(one("SELECT doc ->> '$.description' FROM events WHERE doc ->> '$.action' = 'purge_trash'"),
            "Deleted Delete page P permanently from the trash");
}

TEST_F(FinalizeTest, RestoredPageSurvivesThePurge) {
  std::string p = page("P");
  ok("pages:remove", {{"page", p}});
  // Read before the restore, so that the purge below still has the operation's id and time.
  Json op = trash_of("page");
  // This clears the stamp on the page but leaves the trash operation. The purge then finds a page
  // without the expected deletedAt and spares it, while the entry is removed and the event written
  // all the same.
  apply({{{"kind", "unstamp"}, {"table", "pages"}, {"ids", {p}}, {"deletedAt", op["deletedAt"]}}});
  finalize(op);
  EXPECT_FALSE(doc("pages", p).is_null());
  EXPECT_TRUE(trash_operations().empty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM events WHERE doc ->> '$.action' = 'purge_trash'"), 1);
}

TEST_F(FinalizeTest, ProductPurgeTakesItsCellsAndPages) {
  std::string product = ok("products:insert", {{"name", "Widget"}}).get<std::string>();
  std::string a = attribute("Color");
  // Sets up each way a cell can refer to the product: as its record, as its whole attribute, and
  // as one part of a composite attribute.
  ok("values:update", {{"record", product}, {"attribute", a}, {"value", "red"}});
  ok("mappings:upsert", {{"record", "US1"}, {"attribute", product}, {"claim", 1}, {"kind", "product"}});
  ok("mappings:upsert", {{"record", "US1"}, {"attribute", product + "+P2"}, {"claim", 1}, {"kind", "product"}});
  ok("pages:insert", {{"type", "record"}, {"name", "Widget"}, {"settings", {{"record", product}}}});
  ok("products:remove", {{"product", product}});
  finalize(trash_of("product"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 0);
  // The composite mapping outlives the product, in contrast to the patent purge below.
  EXPECT_EQ(rows("SELECT attribute FROM \"values\""), std::vector<std::string>{product + "+P2"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM pages WHERE doc ->> '$.type' = 'record'"), 0);
  EXPECT_EQ(rows(registry(), "SELECT numProducts FROM databases")[0], "0");
}

TEST_F(FinalizeTest, PatentPurgeTakesCompositeMappings) {
  ok("records:insert", {{"object", "patent"}, {"records", {"US1", "US2", "US10"}}});
  // Purging US1 has to take US2+US1, where it is one of the parts, and spare US10+US2. A plain
  // text search for US1 would also hit US10, so parts must be compared whole.
  ok("mappings:upsert", {{"record", "EP1"}, {"attribute", "US2+US1"}, {"claim", 1}, {"kind", "patent"}});
  ok("mappings:upsert", {{"record", "EP1"}, {"attribute", "US10+US2"}, {"claim", 1}, {"kind", "patent"}});
  ok("records:removeMany", {{"object", "patent"}, {"records", {"US1"}}});
  // Reset after the removal, so that the 1 read below can only come from the purge.
  ASSERT_TRUE(db().execute("UPDATE databases SET patentExportDirty = 0").ok());
  Json op = trash_of("patent");
  finalize(op);
  // Ids sort as text, which puts US10 before US2.
  EXPECT_EQ(rows("SELECT pub FROM patents ORDER BY pub"), (std::vector<std::string>{"US10", "US2"}));
  EXPECT_EQ(rows("SELECT attribute FROM \"values\""), std::vector<std::string>{"US10+US2"});
  EXPECT_EQ(one("SELECT patentExportDirty FROM databases"), "1");
  // A purged page's operation is deleted, but a patent's stays behind, marked with finalizingAt.
  Json kept = doc("operations", op["_id"]);
  EXPECT_TRUE(kept.contains("finalizingAt"));
  EXPECT_EQ(rows(registry(), "SELECT numPatents FROM databases")[0], "2");
}

TEST_F(FinalizeTest, PaperPurgeKeepsAFinalizingOperation) {
  ok("records:insert", {{"object", "paper"}, {"records", {"W1"}}}, in_step("s1"));
  ok("records:removeMany", {{"object", "paper"}, {"records", {"W1"}}}, in_step("s2"));
  // Earlier mutations may have raised the counter already, so the purge is checked as one more
  // than this value.
  std::string dirty = one("SELECT paperExportDirty FROM databases");
  Json op = trash_of("paper");
  finalize(op);
  EXPECT_EQ(count("SELECT COUNT(*) FROM papers"), 0);
  EXPECT_EQ(one("SELECT paperExportDirty FROM databases"), std::to_string(std::stoll(dirty) + 1));
  Json kept = doc("operations", op["_id"]);
  // The removal ran in step s2, so its operation was part of the undo history. After the purge
  // there is nothing left to restore, and the members that placed it there are gone.
  EXPECT_FALSE(kept.contains("step"));
  EXPECT_FALSE(kept.contains("state"));
  EXPECT_FALSE(kept.contains("stackedAt"));
  int64_t purges = count("SELECT COUNT(*) FROM events WHERE doc ->> '$.action' = 'purge_trash'");
  // Repeating the call with the same fence adds no second purge event, even though the operation
  // still exists.
  finalize(op);
  EXPECT_EQ(count("SELECT COUNT(*) FROM events WHERE doc ->> '$.action' = 'purge_trash'"), purges);
}

}  // namespace
}  // namespace store::localdb::testing
