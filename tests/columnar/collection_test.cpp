// Collection: which generations go, temporary files by age, a corrupt state that
// must not stop the other databases, links that must not be followed, and
// generations being filled.
#include <gtest/gtest.h>

#include <fstream>

#include "columnar/atomic_write.h"
#include "columnar/collection.h"
#include "columnar/record_files.h"
#include "store/support/temp_dir.h"

namespace {

using namespace columnar;
namespace fs = std::filesystem;

// Creates missing parent directories, so writing "db/5/a.deflate" also makes generation 5. The
// exact size matters, because the tests compare it with the bytes a collection reports as freed.
void write_bytes(const fs::path& path, std::size_t size) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// Sets the write time back instead of waiting. The time is taken from the file clock, the one
// last_write_time uses.
void age(const fs::path& path, std::chrono::seconds by) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - by);
}

TEST(ColumnarCollection, KeepsCurrentAndPreviousAndRemovesOtherGenerations) {
  store::testing::TempDir dir;
  const fs::path db = dir / "db";
  write_bytes(db / "5/a.deflate", 100);
  write_bytes(db / "5/meta.json", 20);
  write_bytes(db / "6/a.deflate", 1);
  write_bytes(db / "007/a.deflate", 1);
  write_bytes(db / "x/a.deflate", 1);
  write_bytes(db / "9", 1);
  // Version 7 is current and 6 previous, which leaves 5 as the only generation to remove. "007"
  // and "x" are not plain version numbers and "9" is a file rather than a directory, so none of
  // them is treated as a generation.
  ASSERT_TRUE(write_db_state(dir.path(), "db", DbState{7, 6}).ok());
  auto report = collect_garbage(dir.path(), "db", nullptr);
  ASSERT_TRUE(report.ok());
  // One generation and all of its files: 100 bytes of data plus 20 of metadata.
  EXPECT_EQ(*report, (GcReport{1, 120}));
  EXPECT_FALSE(fs::exists(db / "5"));
  for (const char* kept : {"6", "007", "x", "9"}) EXPECT_TRUE(fs::exists(db / kept)) << kept;
  // A database that has no directory gives an empty report, not an error.
  EXPECT_EQ(*collect_garbage(dir.path(), "absent", nullptr), GcReport{});
}

TEST(ColumnarCollection, TemporaryFilesGoAfterAnHour) {
  store::testing::TempDir dir;
  const fs::path db = dir / "db";
  struct Case {
    const char* name;
    std::chrono::seconds age;
    bool removed;
  };
  // The name must begin with "tmp-", hyphen included, and the age must be over an hour: 3601
  // seconds is enough, 59 minutes is not. "tmp" and "tmpx" stay even after two hours.
  const Case cases[] = {{"tmp-1234", std::chrono::seconds(3601), true},
                        {"tmp-", std::chrono::seconds(3601), true},
                        {"tmp-young", std::chrono::seconds(59 * 60), false},
                        {"tmp", std::chrono::seconds(7200), false},
                        {"tmpx", std::chrono::seconds(7200), false}};
  for (const auto& c : cases) {
    write_bytes(db / c.name, 10);
    age(db / c.name, c.age);
  }
  // Generation 3 is the current one and stays, yet an old temporary file inside it is still
  // removed.
  write_bytes(db / "3/tmp-inside", 7);
  age(db / "3/tmp-inside", std::chrono::seconds(4000));
  ASSERT_TRUE(write_db_state(dir.path(), "db", DbState{3, std::nullopt}).ok());
  auto report = collect_garbage(dir.path(), "db", nullptr);
  ASSERT_TRUE(report.ok());
  // Two old files of 10 bytes beside the generations and the one of 7 inside generation 3.
  EXPECT_EQ(report->bytes_freed, 27u);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(db / c.name), !c.removed) << c.name;
  EXPECT_FALSE(fs::exists(db / "3/tmp-inside"));
}

TEST(ColumnarCollection, ACorruptStateIsSetAsideAndTheNewestGenerationKept) {
  store::testing::TempDir dir;
  write_bytes(dir / "a/1/x.deflate", 5);
  write_bytes(dir / "a/2/x.deflate", 5);
  // Text that does not parse as JSON, so the state of "a" can't be read while "b" has a sound one.
  ASSERT_TRUE(write_file_atomically(dir / "a/state.json", std::string_view("{broken")).ok());
  write_bytes(dir / "b/1/x.deflate", 5);
  write_bytes(dir / "b/2/x.deflate", 5);
  write_bytes(dir / "b/3/x.deflate", 5);
  ASSERT_TRUE(write_db_state(dir.path(), "b", DbState{3, 2}).ok());
  GcReport total = collect_garbage_all(dir.path(), nullptr);
  // One generation of 5 bytes from each database, a/1 and b/1: the damaged state of "a" did not
  // keep "b" from being collected.
  EXPECT_EQ(total, (GcReport{2, 10}));
  // Which generation was current is not known any more: the newest stays.
  EXPECT_FALSE(fs::exists(dir / "a/1"));
  EXPECT_TRUE(fs::exists(dir / "a/2/x.deflate"));
  EXPECT_FALSE(fs::exists(dir / "a/state.json"));
  EXPECT_TRUE(fs::exists(dir / "a/state.json.corrupt"));
  EXPECT_FALSE(fs::exists(dir / "b/1"));
}

// With the state lost (damaged, or deleted), which generations were current and
// previous is unknown: every complete one stays, on this collection and the ones after
// it, until a state is written again.
TEST(ColumnarCollection, ALostStateKeepsEveryCompleteGeneration) {
  enum class Loss { Damaged, Deleted };
  for (Loss loss : {Loss::Damaged, Loss::Deleted}) {
    SCOPED_TRACE(loss == Loss::Damaged ? "damaged" : "deleted");
    store::testing::TempDir dir;
    const fs::path db = dir / "db";
    for (std::int64_t version : {4, 5, 6}) {
      write_bytes(db / std::to_string(version) / "a.deflate", 3);
      GenerationMeta meta = new_generation_meta(version);
      // Generation 4 has metadata but is marked unfinished, so metadata alone must not save it; 5
      // and 6 are complete.
      meta.complete = version != 4;
      ASSERT_TRUE(write_generation_meta(db / std::to_string(version), meta).ok());
    }
    write_bytes(db / "3/a.deflate", 3);  // never complete
    write_bytes(db / "9/a.deflate", 3);  // the newest, a sync going on
    if (loss == Loss::Damaged) {
      ASSERT_TRUE(write_file_atomically(db / "state.json", std::string_view("{\"currentVersion\":")).ok());
    } else {
      // A sound state is written first and then deleted, so nothing but the generations themselves
      // is left to decide by.
      ASSERT_TRUE(write_db_state(dir.path(), "db", DbState{6, 5}).ok());
      fs::remove(db / "state.json");
    }
    // The second run must find nothing more to remove. It starts from what the first one left
    // behind, so a complete generation must not be lost merely because the collection is repeated.
    for (int run = 0; run < 2; ++run) {
      auto report = collect_garbage(dir.path(), "db", nullptr);
      ASSERT_TRUE(report.ok());
      EXPECT_EQ(report->generations_removed, run == 0 ? 2u : 0u);
      for (const char* gone : {"3", "4"}) EXPECT_FALSE(fs::exists(db / gone)) << gone;
      for (const char* kept : {"5", "6", "9"}) EXPECT_TRUE(fs::exists(db / kept)) << kept;
    }
    // A promotion writes a state again, and the usual rule is back.
    ASSERT_TRUE(promote_generation(dir.path(), "db", 6).ok());
    // With 6 current again, 5 is no longer protected by being complete. The count of 1 also shows
    // that 9, the newest one past the current, is still kept.
    EXPECT_EQ(collect_garbage(dir.path(), "db", nullptr)->generations_removed, 1u);
    EXPECT_FALSE(fs::exists(db / "5"));
    EXPECT_TRUE(fs::exists(db / "6"));
  }
}

TEST(ColumnarCollection, TheNewestUnfinishedGenerationPastTheCurrentOneStays) {
  store::testing::TempDir dir;
  const fs::path db = dir / "db";
  for (const char* version : {"3", "4", "5", "8", "10"}) write_bytes(db / version / "a.deflate", 1);
  ASSERT_TRUE(write_db_state(dir.path(), "db", DbState{5, 4}).ok());
  auto report = collect_garbage(dir.path(), "db", nullptr);
  ASSERT_TRUE(report.ok());
  // 3 is older than the previous generation, and 8 is past the current one but not the newest, so
  // both go at one byte each. 10 may be a sync still under way.
  EXPECT_EQ(*report, (GcReport{2, 2}));
  for (const char* gone : {"3", "8"}) EXPECT_FALSE(fs::exists(db / gone)) << gone;
  for (const char* kept : {"4", "5", "10"}) EXPECT_TRUE(fs::exists(db / kept)) << kept;
}

TEST(ColumnarCollection, LinksAreNeverFollowed) {
  store::testing::TempDir dir;
  store::testing::TempDir outside;
  write_bytes(outside / "precious/file", 50);
  // No state is written in this test and 4 has no metadata, so it counts as unfinished and may go,
  // while 6 is the highest real directory.
  fs::create_directories(dir / "db/4");
  fs::create_directories(dir / "db/6");  // the newest: kept as an unfinished sync
  fs::create_directory_symlink(outside / "precious", dir / "db/4/link");
  // A link named like a version is no generation: it is not removed, and it does not take the
  // place of 6 as the newest.
  fs::create_directory_symlink(outside / "precious", dir / "db/8");
  fs::create_directory_symlink(outside.path(), dir / "linked-db");
  auto report = collect_garbage(dir.path(), "db", nullptr);
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(*report, (GcReport{1, 0}));  // "4" went, its link counted nothing
  EXPECT_TRUE(fs::exists(outside / "precious/file"));
  EXPECT_TRUE(fs::is_symlink(dir / "db/8"));
  // The link "linked-db" is not listed as a database, so a collection over all databases would not
  // enter it.
  EXPECT_EQ(list_database_dirs(dir.path()), std::vector<std::string>{"db"});
  // Only the empty generation 6 and the link 8 are left. Following the link would add the 50 bytes
  // of the file outside.
  EXPECT_EQ(directory_tree_bytes(dir / "db"), 0u);
}

TEST(ColumnarCollection, AGenerationBeingFilledIsLeftAlone) {
  store::testing::TempDir dir;
  GenerationGuards guards;
  write_bytes(dir / "db/1/a.deflate", 3);
  write_bytes(dir / "db/2/a.deflate", 3);
  write_bytes(dir / "db/3/a.deflate", 3);
  ASSERT_TRUE(write_db_state(dir.path(), "db", DbState{3, std::nullopt}).ok());
  {
    // The guard marks generation 2 as being filled for as long as this object lives, so the
    // collection inside the block removes only 1.
    auto filling = guards.enter("db", 2);
    auto report = collect_garbage(dir.path(), "db", &guards);
    EXPECT_EQ(report->generations_removed, 1u);
    EXPECT_TRUE(fs::exists(dir / "db/2/a.deflate"));
  }
  // The guard was released at the end of the block, and the same call now removes generation 2.
  // The current generation 3 stays.
  EXPECT_EQ(collect_garbage(dir.path(), "db", &guards)->generations_removed, 1u);
  EXPECT_FALSE(fs::exists(dir / "db/2"));
}

}  // namespace
