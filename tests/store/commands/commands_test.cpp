// Store command bodies: results, and which change notice follows which command.
#include <gtest/gtest.h>

#include <fstream>

#include "store/commands/registry_commands.h"
#include "store/state/startup.h"
#include "store/support/temp_dir.h"

namespace {

using store::StoreError;
using store::commands::StoreChanged;
namespace cmd = store::commands;

// Members are destroyed in reverse order, so the state is released before the temporary directory
// that holds its store.
class StoreCommands : public ::testing::Test {
 protected:
  // Taking the notices also empties the list, so each check sees just those sent since the
  // previous take.
  std::vector<StoreChanged> take_events() { return std::exchange(events_, {}); }

  store::testing::TempDir dir_;
  std::shared_ptr<store::state::StoreState> state_ = store::state::new_store_state(dir_ / "store");
  std::vector<StoreChanged> events_;
  cmd::ChangeEmitter emit_ = [this](const StoreChanged& c) { events_.push_back(c); };
};

TEST_F(StoreCommands, NoticesFollowSuccessesOnly) {
  auto& s = *state_;
  auto db = cmd::local_db_create(s, emit_, "R", "org");
  ASSERT_TRUE(db.ok());
  const std::string id = (*db)["id"];
  EXPECT_EQ(take_events(), (std::vector<StoreChanged>{{id, true}}));
  auto trashed = cmd::local_db_trash(s, emit_, id);
  auto again = cmd::local_db_trash(s, emit_, id);  // changes nothing, still announced
  // The second trash returns the same result, deletedAt included, so repeating it does not move
  // the time that a purge is later compared with.
  EXPECT_EQ(*again, *trashed);
  EXPECT_EQ(take_events().size(), 2u);
  // The fence is one more than the stored deletedAt, so nothing is purged. The call still succeeds
  // with false, and a success is announced.
  EXPECT_EQ(*cmd::local_db_purge(s, emit_, id, (*trashed)["deletedAt"].get<int64_t>() + 1), false);
  EXPECT_EQ(take_events(), (std::vector<StoreChanged>{{id, true}}));

  // These three calls fail, and a failed command must leave the list of notices empty.
  EXPECT_EQ(cmd::local_db_trash(s, emit_, "missing").error(), StoreError::io("unknown local database: missing"));
  EXPECT_EQ(cmd::local_folder_rename(s, emit_, "missing", "x").error(), StoreError::io("Target folder not found."));
  EXPECT_EQ(cmd::local_tag_delete(s, emit_, "missing").error(), StoreError::io("Tag not found."));
  EXPECT_TRUE(take_events().empty());

  auto folder = cmd::local_folder_create(s, emit_, "F", std::nullopt);
  EXPECT_EQ(take_events(), (std::vector<StoreChanged>{{std::nullopt, true}}));
  EXPECT_EQ(cmd::local_folder_trash(s, emit_, (*folder)["id"].get<std::string>())->begin().key(), "deletedAt");
  EXPECT_EQ(cmd::local_folder_restore(s, emit_, (*folder)["id"].get<std::string>())->dump(), R"({"moved":false})");
  // Purging an unknown folder succeeds with an empty list, unlike renaming one, so it sends the
  // third notice counted below.
  EXPECT_EQ(cmd::local_folder_purge(s, emit_, "missing", std::nullopt)->dump(), "[]");
  EXPECT_EQ(take_events().size(), 3u);
  EXPECT_EQ(cmd::local_db_list(s)->size(), 1u);  // the purge above did not match its fence
  EXPECT_TRUE(take_events().empty());
}

TEST_F(StoreCommands, RegistryOnlyNoticeHasNoDbKey) {
  // Without a database id the db key is left out rather than written as null, while registry is
  // written even when false.
  EXPECT_EQ(cmd::store_changed_json({std::nullopt, true}).dump(), R"({"registry":true})");
  EXPECT_EQ(cmd::store_changed_json({"x", false}).dump(), R"({"db":"x","registry":false})");
}

TEST_F(StoreCommands, KeyValueAndOptimisticRecords) {
  auto& s = *state_;
  EXPECT_EQ(cmd::store_kv_get(s, "k")->dump(), "null");
  ASSERT_TRUE(cmd::store_kv_set(s, "k", "v").ok());
  EXPECT_EQ(cmd::store_kv_get(s, "k")->dump(), R"("v")");
  ASSERT_TRUE(cmd::store_kv_delete(s, "k").ok());
  // A deleted key reads as null, just like one that was never set.
  EXPECT_EQ(cmd::store_kv_get(s, "k")->dump(), "null");
  ASSERT_TRUE(cmd::optimistic_set(s, "db", {"EP1", "EP2"}).ok());
  EXPECT_EQ(cmd::optimistic_get(s, "db")->dump(), R"({"inserts":["EP1","EP2"]})");
  // Setting an empty list replaces the earlier inserts, and the answer is still an object with an
  // empty array, not null.
  ASSERT_TRUE(cmd::optimistic_set(s, "db", {}).ok());
  EXPECT_EQ(cmd::optimistic_get(s, "db")->dump(), R"({"inserts":[]})");
}

TEST_F(StoreCommands, CorpusGetAnswersNullForEveryProblem) {
  auto dir = state_->patents_blob_dir();
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of the statement, so the text is on file before
  // corpus_get reads it.
  auto write = [&](const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; };
  write("EP1.json", "  {\"a\": [1, 2]}\n ");
  write("EP2.json", "{\"a\": 1} trailing");
  write("EP3.json", "{\"a\": ");
  // This file exists and holds valid JSON, so the null expected for a.b below comes from the form
  // of the id, not from a missing file.
  write("a.b.json", "{}");
  // Whitespace around the document is accepted, whereas other text after it, as in EP2, makes the
  // answer null.
  EXPECT_EQ(cmd::corpus_get(*state_, "EP1").dump(), R"({"a":[1,2]})");
  for (const char* bad : {"EP2", "EP3", "EP404", "", "a.b", "../store/EP1", "E P1"}) {
    EXPECT_TRUE(cmd::corpus_get(*state_, bad).is_null()) << bad;
  }
}

}  // namespace
