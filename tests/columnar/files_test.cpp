// The cache's files: path checks, the atomic write, promotion, and recording
// attributes so that concurrent writers of one generation keep each other's members.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "columnar/atomic_write.h"
#include "columnar/attribute_store.h"
#include "columnar/path_segment.h"
#include "columnar/record_files.h"
#include "store/support/temp_dir.h"

namespace {

using namespace columnar;
namespace fs = std::filesystem;

// A file that can't be opened reads as empty text, so callers that must tell missing from empty
// check for existence as well.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::size_t temporary_files(const fs::path& dir) {
  std::size_t n = 0;
  // Searching backwards from position 0 can match just at the start, which makes this a prefix
  // test adding 0 or 1. Subfolders aren't entered, and a missing folder throws.
  for (const auto& entry : fs::directory_iterator(dir)) n += entry.path().filename().string().rfind("tmp-", 0) == 0;
  return n;
}

TEST(ColumnarFiles, PathSegments) {
  EXPECT_TRUE(check_path_segment("abc_DEF-09").ok());
  // A dot is refused anywhere in a segment, not just as "." or "..". Both kinds of slash are
  // refused too, as is text outside ASCII.
  for (const char* bad : {"", ".", "..", "a.b", "a b", "a/b", "a\\b", "caf\xc3\xa9"}) {
    auto checked = check_path_segment(bad);
    ASSERT_FALSE(checked.ok()) << bad;
    EXPECT_EQ(checked.error(), ColumnarError::io(std::string("invalid path segment: ") + bad));
  }
  // Versions may be negative, and the sign becomes part of the folder name.
  EXPECT_EQ(generation_dir("/r", "db", -3), fs::path("/r/db/-3"));
  EXPECT_EQ(entry_file("/r/db/0", "title"), fs::path("/r/db/0/title.deflate"));
}

TEST(ColumnarFiles, AtomicWriteCreatesFoldersAndLeavesNoTemporaryFile) {
  store::testing::TempDir dir;
  const fs::path target = dir / "db/4/meta.json";
  // Neither db nor db/4 exists yet, so the first write has to create both. The second has to
  // replace a target that is already there.
  ASSERT_TRUE(write_file_atomically(target, std::string_view("one")).ok());
  ASSERT_TRUE(write_file_atomically(target, std::string_view("two")).ok());
  EXPECT_EQ(read_text(target), "two");
  EXPECT_EQ(temporary_files(target.parent_path()), 0u);

  // A directory in the target's place: the rename fails and the temporary goes.
  fs::create_directories(dir / "db/4/blocked/inner");
  // The inner folder keeps "blocked" from being empty, so a file can't be renamed over it.
  auto failed = write_file_atomically(dir / "db/4/blocked", std::string_view("x"));
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(temporary_files(dir / "db/4"), 0u);

  // A bare file name has an empty parent path, which is refused with an error instead of being
  // taken as the current folder.
  EXPECT_EQ(write_file_atomically("relative", std::string_view("x")).error(),
            ColumnarError::io("no parent directory for relative"));
}

TEST(ColumnarFiles, PromotionShiftsOnlyForANewVersion) {
  store::testing::TempDir dir;
  auto first = promote_generation(dir.path(), "db", 5);
  ASSERT_TRUE(first.ok());
  // With nothing promoted before, there is no previous version.
  EXPECT_EQ(*first, (DbState{5, std::nullopt}));
  auto second = promote_generation(dir.path(), "db", 6);
  EXPECT_EQ(*second, (DbState{6, 5}));
  const auto state_file = dir / "db/state.json";
  auto before = fs::last_write_time(state_file);
  // Moving the time back an hour makes a rewrite show up even where file times are coarse.
  fs::last_write_time(state_file, before - std::chrono::hours(1));
  auto again = promote_generation(dir.path(), "db", 6);
  // Shifting again for the same version would give {6, 6} and lose the 5.
  EXPECT_EQ(*again, (DbState{6, 5}));
  EXPECT_EQ(fs::last_write_time(state_file), before - std::chrono::hours(1));  // not rewritten
  // One previous version is remembered: 6 moves down and 5 drops out.
  EXPECT_EQ(*promote_generation(dir.path(), "db", 7), (DbState{7, 6}));
}

TEST(ColumnarFiles, StoredAndEmptyAttributes) {
  store::testing::TempDir dir;
  GenerationGuards guards;
  const fs::path gen = dir / "db/1";
  GenerationMeta meta = new_generation_meta(1);
  // The call updates the caller's meta as well as the files, which the checks on size and tag
  // below rely on.
  ASSERT_TRUE(store_attribute_bytes(guards, gen, meta, "a", "ka", bytes_of("xyz"), std::string("\"e1\"")).ok());
  EXPECT_EQ(read_text(entry_file(gen, "a")), "xyz");
  EXPECT_EQ(meta.attributes.at("a").size, 3u);
  EXPECT_EQ(meta.attributes.at("a").etag, "\"e1\"");
  ASSERT_TRUE(record_empty_attribute(guards, gen, meta, "a", "ka2").ok());
  // Recording the attribute as empty removes the bytes stored earlier, so old content can't be
  // read under the new key.
  EXPECT_FALSE(fs::exists(entry_file(gen, "a")));
  auto on_disk = read_generation_meta(gen);
  // The result has two layers: ok says that reading didn't fail, and the optional inside says
  // whether a record was there.
  ASSERT_TRUE(on_disk.ok() && on_disk->has_value());
  const auto& member = (*on_disk)->attributes.at("a");
  EXPECT_EQ(member.size, 0u);
  EXPECT_TRUE(member.empty);
  // The member is replaced as a whole. The tag "e1" from the first store doesn't survive beside
  // the new key.
  EXPECT_FALSE(member.etag.has_value());
  EXPECT_EQ(member.key, "ka2");
}

// Two writers that each read the meta before the other stored: both members stay,
// and a meta once complete stays complete.
TEST(ColumnarFiles, WritersOfOneGenerationKeepEachOthersMembers) {
  store::testing::TempDir dir;
  GenerationGuards guards;
  const fs::path gen = dir / "db/2";
  // Made before the writers run, so this copy knows none of their members when it is used for
  // "late".
  GenerationMeta first = new_generation_meta(2);
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i) {
    // The index is captured by value because the loop goes on changing it. The rest is shared by
    // reference, and the joins below end the threads before those locals go.
    writers.emplace_back([&, i] {
      GenerationMeta copy = new_generation_meta(2);
      // Each writer starts from an empty meta. If a store wrote its own copy out instead of
      // merging with the file under the shared guards, the last writer would erase the others.
      EXPECT_TRUE(store_attribute_bytes(guards, gen, copy, "c" + std::to_string(i), "k", bytes_of("b"), {}).ok());
    });
  }
  for (auto& t : writers) t.join();
  ASSERT_TRUE(update_generation_meta(guards, gen, 2, [](GenerationMeta& m) { m.complete = true; }).ok());
  ASSERT_TRUE(store_attribute_bytes(guards, gen, first, "late", "k", bytes_of("b"), {}).ok());
  // The callback clears the flag, yet the final check expects it set: an update can't take a
  // complete generation back to incomplete.
  ASSERT_TRUE(update_generation_meta(guards, gen, 2, [](GenerationMeta& m) { m.complete = false; }).ok());
  auto meta = read_generation_meta(gen);
  ASSERT_TRUE(meta.ok() && meta->has_value());
  // Members c0 to c7 make 8, and "late" makes 9.
  EXPECT_EQ((*meta)->attributes.size(), 9u);
  EXPECT_TRUE((*meta)->complete);
}

TEST(ColumnarFiles, DamagedRecordsAreSetAsideAndReadAsMissing) {
  store::testing::TempDir dir;
  // A generation folder that doesn't exist is a missing record, not an error.
  EXPECT_FALSE(read_generation_meta(dir / "db/9")->has_value());
  EXPECT_EQ(*read_db_state(dir.path(), "db"), DbState{});
  struct Case {
    const char* file;
    const char* text;
  };
  // The damage ranges from broken JSON and an empty file to valid JSON of the wrong shape: a
  // version given as a string, attributes as an array, and a manifest array without its elements.
  const Case cases[] = {{"db/state.json", "{nope"},
                        {"db/state.json", R"({"currentVersion":"7"})"},
                        {"db/9/meta.json", ""},
                        {"db/9/meta.json", R"({"exportVersion":9,"complete":true,"attributes":[]})"},
                        {"db/9/manifest.json", "[]"}};
  for (const auto& c : cases) {
    // Each case writes its file anew, since the read in an earlier case moved it away.
    ASSERT_TRUE(write_file_atomically(dir / c.file, std::string_view(c.text)).ok());
    const std::string name = fs::path(c.file).filename().string();
    if (name == "state.json") {
      EXPECT_EQ(*read_db_state(dir.path(), "db"), DbState{}) << c.text;
    } else if (name == "meta.json") {
      EXPECT_FALSE(read_generation_meta(dir / "db/9")->has_value()) << c.text;
    } else {
      EXPECT_FALSE(read_manifest_snapshot(dir / "db/9")->has_value()) << c.text;
    }
    EXPECT_FALSE(fs::exists(dir / c.file)) << c.text;
    // Where two cases damage the same file, the later copy has to replace the earlier .corrupt
    // file for this text to match.
    EXPECT_EQ(read_text(dir / (std::string(c.file) + ".corrupt")), c.text);
  }
  // Written anew, the records read again.
  ASSERT_TRUE(promote_generation(dir.path(), "db", 9).ok());
  // No previous version appears, so nothing from the damaged state was carried over.
  EXPECT_EQ(*read_db_state(dir.path(), "db"), (DbState{9, std::nullopt}));
  GenerationGuards guards;
  // An update creates the meta when none exists, even if its callback changes nothing.
  auto meta = update_generation_meta(guards, dir / "db/9", 9, [](GenerationMeta&) {});
  ASSERT_TRUE(meta.ok());
  EXPECT_EQ(**read_generation_meta(dir / "db/9"), *meta);
}

}  // namespace

namespace {

// The 36 characters are 32 hex digits and 4 dashes. Index 14 holds the version digit. Index 19
// starts the variant, whose top bits 10 leave 8, 9, a or b.
TEST(ColumnarFiles, TemporaryNamesAreVersionFourUuids) {
  const std::string uuid = columnar::new_temporary_uuid();
  ASSERT_EQ(uuid.size(), 36u);
  EXPECT_EQ(uuid[8], '-');
  EXPECT_EQ(uuid[14], '4');
  EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos);
  EXPECT_NE(uuid, columnar::new_temporary_uuid());
}

}  // namespace
