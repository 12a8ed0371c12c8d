/*
 * Checks the cleanup of session folders at boot against real directories whose modification times
 * are set by hand. One test covers which folders are old enough to go, the other which transcript
 * folders go because their session folder no longer exists. Both compare the returned counts with
 * what is left on disk.
 */
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "commands/harness/harness_test_dir.h"
#include "base/text/slugify.h"
#include "commands/agent/boot_cleanup.h"

namespace commands::agent {
namespace {

using harness::testing::TestDir;
using harness::testing::write_file;
namespace fs = std::filesystem;
using std::chrono::system_clock;

// Sets access and modification time in whole seconds. A failed ASSERT here ends only this helper,
// not the calling test.
void stamp(const fs::path& path, system_clock::time_point at) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
  struct utimbuf times {seconds, seconds};
  ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

TEST(BootCleanup, RemovesFoldersUnusedFor30DaysOnly) {
  TestDir dir;
  auto sessions = dir.path() / "harness" / "sessions";
  const auto now = system_clock::time_point(std::chrono::seconds(1'800'000'000));
  const auto day = std::chrono::hours(24);
  struct Case {
    std::string name;
    std::optional<system_clock::time_point> last_used;  // none: judged by the folder
    bool kept;
  };
  // The limit is strict: a folder used exactly 30 days before `now` stays, 31 days goes. A stamp
  // ahead of the clock counts as recent.
  const Case cases[] = {
      {"old", now - 31 * day, false},
      {"exactly-30", now - 30 * day, true},
      {"future", now + std::chrono::minutes(1), true},
      {"recent", now - day, true},
      {"no-stamp-old", std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto folder = sessions / c.name;
    fs::create_directories(folder / "attachments");
    if (c.last_used) {
      write_file(folder / "last-used", "1");
      stamp(folder / "last-used", *c.last_used);
    }
    // Done last, since creating entries inside the folder renews its modification time. Stamped
    // cases get a fresh folder, so "old" can go only by its last-used file; the unstamped one is
    // 40 days old by its folder.
    stamp(folder, c.last_used ? now : now - 40 * day);
  }
  // The link's target is old enough to be removed, so a cleanup that followed links would delete
  // it or count a third session.
  auto target = dir.path() / "elsewhere";
  fs::create_directories(target);
  stamp(target, now - 40 * day);
  fs::create_directory_symlink(target, sessions / "link");

  auto counts = gc_sessions_at_boot(sessions, std::nullopt, now);
  EXPECT_EQ(counts.sessions, 2u);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(sessions / c.name), c.kept) << c.name;
  EXPECT_TRUE(fs::is_symlink(sessions / "link"));
  EXPECT_TRUE(fs::exists(target));
}

TEST(BootCleanup, PrunesTranscriptsOfGoneSessionFolders) {
  TestDir dir;
  auto sessions = dir.path() / "harness" / "sessions";
  const std::string live = "0b6f1c2e-1d2a-4c44-9f3e-2a1b3c4d5e6f";
  const std::string gone = "1b6f1c2e-1d2a-4c44-9f3e-2a1b3c4d5e6f";
  fs::create_directories(sessions / live);
  auto prefix = base::text::slugify(sessions.string()) + "-";
  auto profile = dir.path() / "home";
  auto account = sessions.parent_path() / "accounts" / "claude" / "a1";
  for (const auto& projects : {profile / ".claude" / "projects", account / "projects"}) {
    fs::create_directories(projects / (prefix + live));
    fs::create_directories(projects / (prefix + gone));
    // As long as a session id but not of its form: the right prefix alone must not get a folder
    // deleted.
    fs::create_directories(projects / (prefix + std::string(36, 'x')));
    fs::create_directories(projects / ("other-" + gone));
  }
  auto counts = gc_sessions_at_boot(sessions, profile);
  // One for `gone` under the profile and one under the account, whose folder is found from the
  // sessions path alone.
  EXPECT_EQ(counts.transcripts, 2u);
  for (const auto& projects : {profile / ".claude" / "projects", account / "projects"}) {
    EXPECT_TRUE(fs::exists(projects / (prefix + live)));
    EXPECT_FALSE(fs::exists(projects / (prefix + gone)));
    EXPECT_TRUE(fs::exists(projects / (prefix + std::string(36, 'x'))));
    EXPECT_TRUE(fs::exists(projects / ("other-" + gone)));
  }
}

}  // namespace
}  // namespace commands::agent
