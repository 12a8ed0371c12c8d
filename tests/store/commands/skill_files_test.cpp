// Skill files under the skills folder: put through a temporary file, get, delete and
// the listing of keys.
#include "store/commands/skill_file_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "store/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using store::StoreError;
using store::commands::Bytes;

// Each test gets a new temporary folder. The fixture only names the skills folder and never
// creates it, so the first put has to, and a test can tell from its absence that nothing was
// written.
class SkillFiles : public ::testing::Test {
 protected:
  fs::path skills() const { return dir_ / "skills"; }
  base::Result<store::commands::Json, StoreError> put(const std::string& skill, const std::string& path,
                                                      const std::string& content) {
    Bytes body(content.begin(), content.end());
    std::map<std::string, std::string> headers = {{"skill", skill}, {"path", path}};
    // The lambda owns a copy of the headers, and the views it returns point into that copy, so
    // they stay valid as long as the lambda does. An unknown name gives nullopt.
    auto lookup = [headers](std::string_view name) -> std::optional<std::string_view> {
      auto it = headers.find(std::string(name));
      if (it == headers.end()) return std::nullopt;
      return std::string_view(it->second);
    };
    return store::commands::skill_file_put(skills(), lookup, &body);
  }
  // Folds an error into the returned text, so that a test can compare content and failure with the
  // same kind of check.
  std::string get(const std::string& skill, const std::string& path) {
    auto bytes = store::commands::skill_file_get(skills(), skill, path);
    return bytes.ok() ? std::string(bytes->begin(), bytes->end()) : "error: " + bytes.error().message;
  }
  // Sorted here, so the tests do not depend on the order in which the folder is walked.
  std::vector<std::string> keys() {
    auto out = store::commands::skill_file_keys(skills());
    std::sort(out.begin(), out.end());
    return out;
  }
  store::testing::TempDir dir_;
};

// Only the last extension is replaced, so a.tar.gz keeps its .tar. A leading dot does not start an
// extension in std::filesystem, so .hidden gets the suffix appended, as README does.
TEST_F(SkillFiles, TemporaryNamesReplaceTheExtension) {
  EXPECT_EQ(store::commands::skill_part_path("/s/k/a.md"), fs::path("/s/k/a.vantrelo-part"));
  EXPECT_EQ(store::commands::skill_part_path("/s/k/a.tar.gz"), fs::path("/s/k/a.tar.vantrelo-part"));
  EXPECT_EQ(store::commands::skill_part_path("/s/k/README"), fs::path("/s/k/README.vantrelo-part"));
  EXPECT_EQ(store::commands::skill_part_path("/s/k/.hidden"), fs::path("/s/k/.hidden.vantrelo-part"));
}

TEST_F(SkillFiles, PutGetListAndDelete) {
  ASSERT_TRUE(put("writer", "SKILL.md", "# Writer").ok());
  ASSERT_TRUE(put("writer", "refs/style.md", "style").ok());
  // A second put to the same path replaces the content, and the listing below still shows the key
  // once.
  ASSERT_TRUE(put("writer", "SKILL.md", "# Writer v2").ok());
  EXPECT_EQ(get("writer", "SKILL.md"), "# Writer v2");
  EXPECT_EQ(keys(), (std::vector<std::string>{"writer/SKILL.md", "writer/refs/style.md"}));
  EXPECT_EQ(get("writer", "missing.md"), "error: No such file or directory");
  ASSERT_TRUE(store::commands::skill_file_delete(skills(), "writer", "SKILL.md").ok());
  ASSERT_TRUE(store::commands::skill_file_delete(skills(), "writer", "SKILL.md").ok());  // gone already
  EXPECT_EQ(keys(), (std::vector<std::string>{"writer/refs/style.md"}));
  // This takes the remaining refs/style.md with it. Deleting a skill that never existed succeeds
  // too, just like deleting a file twice.
  ASSERT_TRUE(store::commands::skills_delete_all(skills(), "writer").ok());
  ASSERT_TRUE(store::commands::skills_delete_all(skills(), "never").ok());
  EXPECT_EQ(keys(), std::vector<std::string>{});
}

TEST_F(SkillFiles, APutNeverClobbersAFileNamedLikeItsTemporary) {
  // a.md, a.txt and a all write through a.vantrelo-part, which may itself be a skill
  // file; and a target ending in .vantrelo-part is its own temporary name.
  ASSERT_TRUE(put("s", "a.vantrelo-part", "kept").ok());
  // The temporary name for a.md is the file stored just above, so a put that simply wrote there
  // and renamed it would lose "kept".
  ASSERT_TRUE(put("s", "a.md", "md").ok());
  ASSERT_TRUE(put("s", "a", "plain").ok());
  ASSERT_TRUE(put("s", "a.vantrelo-part", "kept v2").ok());
  EXPECT_EQ(get("s", "a.vantrelo-part"), "kept v2");
  EXPECT_EQ(get("s", "a.md"), "md");
  EXPECT_EQ(get("s", "a"), "plain");
  EXPECT_EQ(keys(), (std::vector<std::string>{"s/a", "s/a.md", "s/a.vantrelo-part"}));  // no temporary left
}

TEST_F(SkillFiles, AFailedWriteLeavesNoTemporary) {
  ASSERT_TRUE(put("s", "d/x.md", "x").ok());
  // The target is a folder: the rename fails after the temporary was written.
  fs::create_directories(skills() / "s" / "d" / "y.md");
  auto failed = put("s", "d/y.md", "y");
  ASSERT_FALSE(failed.ok());
  // The temporary of y.md would be y.vantrelo-part, so this path shows whether the failed put
  // cleaned up after itself.
  EXPECT_FALSE(fs::exists(skills() / "s" / "d" / "y.vantrelo-part"));
}

TEST_F(SkillFiles, RefusedNamesWriteNothing) {
  struct Case {
    std::string skill, path, error;
  };
  // The first eight break the path rules: a fourth component, a parent step, a backslash, an
  // absolute path, empty components, a trailing dot, and a Windows device name despite its
  // extension. The last two have a good path but a bad skill name, which may hold neither space
  // nor dot and has an error text of its own.
  const Case cases[] = {
      {"s", "a/b/c/d.md", "invalid skill file path: a/b/c/d.md"},
      {"s", "../x.md", "invalid skill file path: ../x.md"},
      {"s", "a\\b", "invalid skill file path: a\\b"},
      {"s", "/etc/x", "invalid skill file path: /etc/x"},
      {"s", "a//b", "invalid skill file path: a//b"},
      {"s", "a/", "invalid skill file path: a/"},
      {"s", "a.", "invalid skill file path: a."},
      {"s", "LPT1.md", "invalid skill file path: LPT1.md"},
      {"my skill", "a.md", "invalid path segment: my skill"},
      {"my.skill", "a.md", "invalid path segment: my.skill"},
  };
  for (const auto& c : cases) {
    auto result = put(c.skill, c.path, "x");
    ASSERT_FALSE(result.ok()) << c.path;
    EXPECT_EQ(result.error(), StoreError::io(c.error));
  }
  // After ten refused puts the skills folder still does not exist, so the names are checked before
  // any folder is made.
  EXPECT_FALSE(fs::exists(skills()));
  // With no headers and no body at all, the error that comes back is the one for the skill header.
  auto missing = store::commands::skill_file_put(skills(), [](std::string_view) { return std::nullopt; }, nullptr);
  EXPECT_EQ(missing.error(), StoreError::io("missing header: skill"));
}

TEST_F(SkillFiles, TheListingSkipsLooseFilesAndDoesNotFollowLinks) {
  EXPECT_EQ(keys(), std::vector<std::string>{});  // no skills folder yet
  ASSERT_TRUE(put("s", "deep/a.md", "a").ok());
  // A key starts with the skill's folder name, so a file directly under the skills folder has none
  // and is left out.
  std::ofstream(skills() / "loose.md") << "outside any skill";
  // A link back up would loop a walk that follows links.
  fs::create_directory_symlink(skills(), skills() / "s" / "deep" / "loop");
  // If this link were followed, the files of s would be listed a second time under linked-skill.
  fs::create_directory_symlink(skills() / "s", skills() / "linked-skill");
  std::ofstream(skills() / "s" / "d4.md") << "x";
  fs::create_directories(skills() / "s" / "1" / "2" / "3");
  std::ofstream(skills() / "s" / "1" / "2" / "3" / "four.md") << "x";  // deeper than a put writes: still listed
  EXPECT_EQ(keys(), (std::vector<std::string>{"s/1/2/3/four.md", "s/d4.md", "s/deep/a.md"}));
  // Listed and yet not readable through get, which applies the same path check as put and refuses
  // the fourth component.
  EXPECT_EQ(get("s", "1/2/3/four.md"), "error: invalid skill file path: 1/2/3/four.md");
}

TEST_F(SkillFiles, AGetOfAFifoDoesNotBlock) {
  ASSERT_TRUE(put("s", "a.md", "a").ok());
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a plain
  // open would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((skills() / "s" / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(get("s", "pipe"), "error: Invalid argument");
}

}  // namespace
