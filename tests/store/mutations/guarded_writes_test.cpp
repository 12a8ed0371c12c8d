// Writes that used to leave a database the interface could not read or undo: note
// steps of the wrong shape, a note restored into a cell that is taken again, and a
// re-added record whose removal could no longer be undone.
#include <gtest/gtest.h>

#include "store/mutations/mutation_fixture.h"
#include "store/support/db_state.h"
#include "store/support/undo_steps.h"

namespace store::localdb::testing {
namespace {

class GuardedWritesTest : public MutationTest {
 protected:
  std::string attribute(const std::string& name, const std::string& type = "text") {
    return ok("attributes:insert", {{"name", name}, {"type", type}}).get<std::string>();
  }
  ::testing::AssertionResult undo(const std::string& step) {
    return store::testing::undo_step(
        db(), [this](std::string_view name, const Json& args) { return mutate(name, args); }, step, 1);
  }
};

TEST_F(GuardedWritesTest, NoteStepsMustBeAListOfStrings) {
  std::string note = ok("pages:insert", {{"type", "note"}, {"name", "N"}}).get<std::string>();
  const Json bad[] = {"s1", Json{{"step", "s1"}}, Json{1, 2}, Json{"s1", nullptr}, Json::array({Json{{"a", 1}}}), nullptr};
  for (const auto& steps : bad) {
    SCOPED_TRACE(steps.dump());
    EXPECT_EQ(fails("notes:submitSteps", {{"id", note}, {"version", 1}, {"steps", steps}}),
              "steps must be an array of strings");
    EXPECT_EQ(count("SELECT COUNT(*) FROM deltas"), 0);
  }
  // An empty batch is synced without taking the head's slot from the next batch.
  EXPECT_EQ(ok("notes:submitSteps", {{"id", note}, {"version", 1}, {"steps", Json::array()}}),
            Json({{"status", "synced"}}));
  EXPECT_EQ(ok("notes:submitSteps", {{"id", note}, {"version", 1}}), Json({{"status", "synced"}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM deltas"), 0);
  EXPECT_EQ(ok("notes:submitSteps", {{"id", note}, {"version", 1}, {"steps", {"s1"}}}), Json({{"status", "synced"}}));
  EXPECT_EQ(ok("notes:submitSteps", {{"id", note}, {"version", 0}})["steps"], Json({"s1"}));

  // The rewrite of stored steps is held to the same shape.
  EXPECT_EQ(fails("mapping_refs:rewrite", {{"deltas", {{{"key", note}, {"version", 1}, {"steps", {7}}}}}}),
            "steps must be an array of strings");
  EXPECT_EQ(fails("mapping_refs:rewrite", {{"deltas", {{{"version", 1}, {"steps", {7}}}}}}), "missing string arg: key");
}

// A note cell cleared to the trash, then written again: restoring the old note must
// answer a conflict and change nothing, where it used to fail on the unique index.
TEST_F(GuardedWritesTest, RestoringANoteIntoATakenCellIsAConflict) {
  std::string memo = attribute("Memo", "note");
  ok("values:update", {{"record", "US1"}, {"attribute", memo}, {"value", "old"}});
  ok("values:update", {{"record", "US1"}, {"attribute", memo}, {"value", ""}}, in_step("clear"));
  auto trash = trash_operations();
  ASSERT_EQ(trash.size(), 1u);
  Json restore = {{"kind", "unstamp"}, {"table", "values"}, {"ids", trash[0]["trash"]["values"]},
                  {"deletedAt", trash[0]["deletedAt"]}};

  ok("values:update", {{"record", "US1"}, {"attribute", memo}, {"value", "new"}});
  auto before = store::testing::read_db_state(db());
  EXPECT_EQ(ok("operations:apply", {{"writes", {restore}}}),
            Json({{"status", "conflict"}, {"reason", "unstamp changed"}}));
  Json with_reason = restore;
  with_reason["reason"] = "The cell holds a newer note.";
  EXPECT_EQ(ok("operations:apply", {{"writes", {with_reason}}})["reason"], "The cell holds a newer note.");
  EXPECT_TRUE(store::testing::same_content(before, store::testing::read_db_state(db())));

  // With the cell empty again the same restore goes through.
  ok("values:update", {{"record", "US1"}, {"attribute", memo}, {"value", nullptr}});
  EXPECT_EQ(ok("operations:apply", {{"writes", {restore}}}), Json({{"status", "applied"}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM \"values\" WHERE doc ->> '$.deletedAt' IS NULL"), 1);
}

TEST_F(GuardedWritesTest, TwoTrashedNotesOfOneCellCannotBothComeBack) {
  std::string memo = attribute("Memo", "note");
  for (const char* text : {"first", "second"}) {
    ok("values:update", {{"record", "US1"}, {"attribute", memo}, {"value", text}});
    ok("values:update", {{"record", "US1"}, {"attribute", memo}, {"value", ""}}, in_step(text));
  }
  auto ids = rows("SELECT id FROM \"values\" ORDER BY rowid");
  ASSERT_EQ(ids.size(), 2u);
  ASSERT_TRUE(db().execute("UPDATE \"values\" SET doc = json_set(doc, '$.deletedAt', 9)").ok());
  EXPECT_EQ(ok("operations:apply", {{"writes", {{{"kind", "unstamp"}, {"table", "values"}, {"ids", ids}, {"deletedAt", 9}}}}})["status"],
            "conflict");
  EXPECT_EQ(count("SELECT COUNT(*) FROM \"values\" WHERE doc ->> '$.deletedAt' IS NULL"), 0);
}

// Removed in one step, added again in the next: the insert's undo operation keeps
// the trash entry it took away, so undoing both steps restores the record's trash
// entry and then the record itself.
TEST_F(GuardedWritesTest, ReAddedRecordsKeepTheirRemovalUndoable) {
  ok("records:insert", {{"object", "patent"}, {"records", {"US1", "US2"}}});
  std::string rp = ok("pages:insert", {{"type", "record"}, {"name", "US1"}, {"settings", {{"record", "US1"}}}})
                       .get<std::string>();
  auto first = store::testing::read_db_state(db());

  ok("records:removeMany", {{"object", "patent"}, {"records", {"US1", "US2"}}}, in_step("remove"));
  Json removal = trash_operations().at(0);
  ok("records:insert", {{"object", "patent"}, {"records", {"US1"}}}, in_step("add"));
  Json reduced = trash_operations().at(0);
  EXPECT_EQ(reduced["trash"]["records"], Json({"US2"}));

  std::vector<Json> add_ops;
  for (auto& op : operations())
    if (op.value("step", "") == "add") add_ops.push_back(op);
  ASSERT_EQ(add_ops.size(), 1u);
  Json kept;
  for (const auto& image : add_ops[0]["images"])
    if (image["table"] == "operations") kept = image;
  ASSERT_TRUE(kept.is_object()) << add_ops[0].dump();
  EXPECT_EQ(kept["id"], removal["_id"]);
  EXPECT_EQ(kept["before"], removal);
  EXPECT_EQ(kept["after"], reduced);

  ASSERT_TRUE(undo("add"));
  EXPECT_EQ(trash_operations().at(0)["trash"]["records"], Json({"US1", "US2"}));
  ASSERT_TRUE(undo("remove"));
  EXPECT_TRUE(store::testing::same_content(first, store::testing::read_db_state(db())));
  EXPECT_EQ(one("SELECT doc ->> '$.metadata.counts.patent' FROM databases"), "2");
  EXPECT_FALSE(doc("pages", rp).contains("deletedAt"));
}

TEST_F(GuardedWritesTest, ReAddingEveryRecordKeepsTheDeletedEntry) {
  ok("records:insert", {{"object", "paper"}, {"records", {"P1"}}});
  auto first = store::testing::read_db_state(db());
  ok("records:removeMany", {{"object", "paper"}, {"records", {"P1"}}}, in_step("remove"));
  ok("records:insert", {{"object", "paper"}, {"records", {"P1"}}}, in_step("add"));
  EXPECT_TRUE(trash_operations().empty());
  ASSERT_TRUE(undo("add"));
  EXPECT_EQ(one("SELECT deletedAt IS NOT NULL FROM papers"), "1");
  ASSERT_TRUE(undo("remove"));
  EXPECT_TRUE(store::testing::same_content(first, store::testing::read_db_state(db())));

  // Without a step nothing is journaled and the entry just goes.
  ok("records:removeMany", {{"object", "paper"}, {"records", {"P1"}}}, in_step("again"));
  ok("records:insert", {{"object", "paper"}, {"records", {"P1"}}});
  EXPECT_TRUE(trash_operations().empty());
}

}  // namespace
}  // namespace store::localdb::testing
