// Unpacking package archives made by the fixture packer: what is kept, what is
// skipped and what breaks an archive.
#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "commands/harness/extract_archive.h"
#include "commands/harness/install_layout.h"
#include "harness_test_dir.h"

namespace commands::harness {
namespace {

namespace fs = std::filesystem;

// Builds real .tgz packages with the Python fixture packer and unpacks them with
// extract_harness_archive, taking the program's path and the folder to keep from harness_package.
// pack returns the archive's path, the extractor fills a staging folder, and tree lists that
// folder so it can be compared as a whole: an entry too many fails just like a missing one.
// python3 must be on the PATH, and VANTRELO_SOURCE_DIR must be defined by the build as a string
// literal.
fs::path pack(const fs::path& dir, const std::string& kind, const std::string& extra = "") {
  auto out = dir / (kind + ".tgz");
  std::string command = std::string("python3 ") + VANTRELO_SOURCE_DIR +
                        "/tests/commands/harness/fixtures/make_package.py " + kind + " 'v 1.2.3' " + out.string() +
                        " " + extra;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return out;
}

// Directory iteration has no fixed order, so the names are sorted before they are compared. A
// symbolic link gets an "@" at its end and so cannot pass for a file or folder that was expected.
std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    out.push_back(fs::relative(entry.path(), root).string() + (entry.is_symlink() ? "@" : ""));
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ExtractArchive, ClaudeKeepsOnlyTheProgram) {
  testing::TestDir dir;
  auto archive = pack(dir.path(), "claude", "--hostile --pad 1000");
  auto package = harness_package(HarnessKind::Claude);
  auto staging = dir.path() / "claude.part";
  auto result = extract_harness_archive(archive, staging, package.binary, package.extract_dir);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(tree(staging), std::vector<std::string>{"claude"});
  EXPECT_EQ(fs::status(staging / "claude").permissions() & fs::perms::all, static_cast<fs::perms>(0755));
  // The staging folder lies directly in dir, so an entry that climbed out of it by one ".." would
  // land here.
  EXPECT_FALSE(fs::exists(dir.path() / "escaped.txt"));
}

TEST(ExtractArchive, CodexKeepsItsPlatformFolderAndDefusesTheRest) {
  testing::TestDir dir;
  auto archive = pack(dir.path(), "codex", "--hostile");
  auto package = harness_package(HarnessKind::Codex);
  auto staging = dir.path() / "codex.part";
  auto result = extract_harness_archive(archive, staging, package.binary, package.extract_dir);
  ASSERT_TRUE(result.ok()) << result.error();
  // Folders are entries too, so each parent of a kept file has its own line, and the lines must be
  // in sorted order to match tree.
  std::vector<std::string> expected = {"vendor",
                                       "vendor/x86_64-unknown-linux-musl",
                                       "vendor/x86_64-unknown-linux-musl/bin",
                                       "vendor/x86_64-unknown-linux-musl/bin/codex",
                                       "vendor/x86_64-unknown-linux-musl/path",
                                       "vendor/x86_64-unknown-linux-musl/path/rg",
                                       "vendor/x86_64-unknown-linux-musl/path/rg/notes.txt",
                                       "vendor/x86_64-unknown-linux-musl/suid"};
  EXPECT_EQ(tree(staging), expected) << "no link, no hard link, nothing of another platform";
  struct stat info;
  ASSERT_EQ(::stat((staging / "vendor/x86_64-unknown-linux-musl/suid").c_str(), &info), 0);
  // The mask 07777 takes in the set-uid, set-gid and sticky bits, which 0777 would hide: a file
  // that kept set-uid would show 04755 here.
  EXPECT_EQ(info.st_mode & 07777, 0755u) << "set-uid never survives";
  ASSERT_EQ(::stat((staging / "vendor/x86_64-unknown-linux-musl/path/rg/notes.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST(ExtractArchive, BrokenOrIncompleteArchivesFail) {
  testing::TestDir dir;
  auto package = harness_package(HarnessKind::Codex);
  // A claude package has no codex program.
  auto wrong = pack(dir.path(), "claude");
  // The archive itself is readable; the failure is that the program is not in it. Each extraction
  // in this test gets its own staging folder, so none sees what another left.
  auto missing = extract_harness_archive(wrong, dir.path() / "a", package.binary, package.extract_dir);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "the harness archive did not contain vendor/x86_64-unknown-linux-musl/bin/codex");

  auto archive = pack(dir.path(), "codex", "--pad 200000");
  auto bytes = testing::read_file(archive);
  // Half the bytes keep the start of the gzip stream intact, so the file opens and the damage
  // shows only while reading.
  testing::write_file(dir.path() / "cut.tgz", bytes.substr(0, bytes.size() / 2));
  auto cut = extract_harness_archive(dir.path() / "cut.tgz", dir.path() / "b", package.binary, package.extract_dir);
  ASSERT_FALSE(cut.ok());
  // Where the cut falls decides which step notices it, so either message is accepted.
  EXPECT_TRUE(cut.error().starts_with("the harness archive was unreadable: ") ||
              cut.error().starts_with("could not extract the harness binary: "))
      << cut.error();

  auto absent = extract_harness_archive(dir.path() / "none.tgz", dir.path() / "c", package.binary, package.extract_dir);
  ASSERT_FALSE(absent.ok());
  // The end of the message is the system's text for ENOENT, in English.
  EXPECT_EQ(absent.error(), "could not open the harness archive: No such file or directory");
}

}  // namespace
}  // namespace commands::harness
