#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/files/save_commands.h"

namespace {

using namespace commands::files;
using framework::PickedFile;
using framework::ScriptedFileDialogs;
namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Saving : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vantrelo-save-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    target_ = dir_ / "export.zip";
  }
  void TearDown() override { fs::remove_all(dir_); }

  ScriptedFileDialogs picks(const fs::path& p) { return ScriptedFileDialogs(PickedFile{PickedFile::Kind::Path, p}); }
  std::vector<fs::path> files() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The bytes that reached the disk so far, in the part file beside the target.
  std::uintmax_t part_size() const {
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename().string().rfind(".export.zip.part-", 0) == 0) return e.file_size();
    }
    return static_cast<std::uintmax_t>(-1);
  }
  static framework::InvokeBody raw(std::size_t n, char fill) { return framework::Bytes(n, static_cast<std::uint8_t>(fill)); }

  fs::path dir_, target_;
  SaveStreamState state_;
};

TEST_F(Saving, StreamedPiecesLandInOrderThroughTheBuffer) {
  std::ofstream(target_) << "old content";
  auto dialogs = picks(target_);
  ASSERT_EQ(save_stream_open(dialogs, state_, "export.zip").value(), true);
  EXPECT_EQ(dialogs.last_save()->suggested_name, "export.zip");
  EXPECT_TRUE(dialogs.last_save()->confirm_overwrite);
  // Each write, then the bytes on disk: small pieces wait in the buffer, a piece that
  // does not fit sends the buffer first, a whole buffer or more goes straight out.
  const std::pair<std::size_t, std::uintmax_t> steps[] = {{10, 0}, {20000, 20010}, {8191, 20010}, {1, 20010}, {8192, 36394}};
  std::string expected;
  char fill = 'a';
  for (const auto& [n, on_disk] : steps) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(save_stream_write(state_, raw(n, fill)).ok());
    expected.append(n, fill);
    EXPECT_EQ(part_size(), on_disk);
    ++fill;
  }
  EXPECT_EQ(read_file(target_), "old content");  // untouched until the close
  ASSERT_TRUE(save_stream_close(state_).ok());
  EXPECT_EQ(read_file(target_), expected);
  EXPECT_EQ(files(), std::vector<fs::path>{"export.zip"});
  EXPECT_EQ(commands::display_command_error(save_stream_close(state_).error()), "no save stream is open");
}

TEST_F(Saving, AbortKeepsTheFileThatWouldHaveBeenReplaced) {
  std::ofstream(target_) << "old content";
  auto dialogs = picks(target_);
  ASSERT_TRUE(save_stream_open(dialogs, state_, "export.zip").value());
  ASSERT_TRUE(save_stream_write(state_, raw(20000, 'x')).ok());
  save_stream_abort(state_);
  EXPECT_EQ(read_file(target_), "old content");
  EXPECT_EQ(files(), std::vector<fs::path>{"export.zip"});
  save_stream_abort(state_);  // nothing open: still fine
}

TEST_F(Saving, RefusalsLeaveTheStateAsItWas) {
  auto display = [](const auto& r) { return commands::display_command_error(r.error()); };
  EXPECT_EQ(display(save_stream_write(state_, nlohmann::ordered_json::object())), "save stream expects a raw body");
  EXPECT_EQ(display(save_stream_write(state_, raw(3, 'a'))), "no save stream is open");

  ScriptedFileDialogs cancelled(std::nullopt);
  EXPECT_EQ(save_stream_open(cancelled, state_, "a.zip").value(), false);
  EXPECT_EQ(save_file(cancelled, "a.zip", "data").value(), false);
  EXPECT_TRUE(files().empty());

  auto first = picks(target_);
  ASSERT_TRUE(save_stream_open(first, state_, "export.zip").value());
  auto second = picks(dir_ / "second.zip");
  EXPECT_EQ(display(save_stream_open(second, state_, "second.zip")), "another save stream is already open");
  EXPECT_FALSE(fs::exists(dir_ / "second.zip"));
  EXPECT_TRUE(save_stream_write(state_, raw(4, 'k')).ok());  // the first stream goes on

  // save_file works beside an open stream.
  auto whole = picks(dir_ / "whole.bin");
  EXPECT_EQ(save_file(whole, "whole.bin", std::string("\0\1\2", 3)).value(), true);
  EXPECT_EQ(read_file(dir_ / "whole.bin"), std::string("\0\1\2", 3));
  ASSERT_TRUE(save_stream_close(state_).ok());
  EXPECT_EQ(read_file(target_), "kkkk");

  auto missing_dir = picks(dir_ / "no-such-dir" / "x.zip");
  EXPECT_NE(display(save_stream_open(missing_dir, state_, "x.zip")).find("(os error 2)"), std::string::npos);
}

// What the chosen name is stays what it was: a link stays a link and its target gets
// the content, every hard link shows the new content, any legal name can be saved.
TEST_F(Saving, TheChosenNameKeepsWhatItIs) {
  std::ofstream(dir_ / "real.zip") << "old";
  fs::create_symlink("real.zip", dir_ / "link.zip");
  fs::create_symlink(dir_ / "link.zip", dir_ / "chain.zip");      // a link to a link
  fs::create_symlink("later.zip", dir_ / "dangling.zip");         // names a file not yet there
  std::ofstream(dir_ / "shared.zip") << "old";
  fs::create_hard_link(dir_ / "shared.zip", dir_ / "other-name.zip");
  const std::string long_name(254, 'n');  // the part file's name would pass 255 bytes
  const std::string long_utf8 = std::string(1, 'a') + [] {
    std::string s;
    for (int i = 0; i < 84; ++i) s += "\xC3\xA9";  // "é": 168 bytes, cut between characters would break it
    return s;
  }() + std::string(80, 'z');

  struct Case {
    std::string chosen;
    std::vector<std::string> showing_new;  // names that read the new content afterwards
    std::vector<std::string> links;        // names that must still be symbolic links
  };
  const Case cases[] = {
      {"link.zip", {"real.zip", "link.zip"}, {"link.zip"}},
      {"chain.zip", {"real.zip", "chain.zip"}, {"chain.zip", "link.zip"}},
      {"dangling.zip", {"later.zip"}, {"dangling.zip"}},
      {"shared.zip", {"shared.zip", "other-name.zip"}, {}},
      {long_name, {long_name}, {}},
      {long_utf8, {long_utf8}, {}},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen.substr(0, 20));
    const std::string content = "new content " + std::to_string(++round);
    const auto links_before = fs::exists(dir_ / c.chosen) ? fs::hard_link_count(dir_ / c.chosen) : 0;
    // Once through a stream, once whole: both save through the part file.
    auto dialogs = picks(dir_ / c.chosen);
    ASSERT_TRUE(save_stream_open(dialogs, state_, "x").value());
    ASSERT_TRUE(save_stream_write(state_, framework::Bytes(content.begin(), content.end())).ok());
    ASSERT_TRUE(save_stream_close(state_).ok());
    for (const auto& name : c.showing_new) EXPECT_EQ(read_file(dir_ / name), content) << name;
    for (const auto& name : c.links) EXPECT_TRUE(fs::is_symlink(dir_ / name)) << name;
    if (links_before > 1) {
      EXPECT_EQ(fs::hard_link_count(dir_ / c.chosen), links_before);
    }

    auto whole = picks(dir_ / c.chosen);
    ASSERT_TRUE(save_file(whole, "x", content + "!").value());
    for (const auto& name : c.showing_new) EXPECT_EQ(read_file(dir_ / name), content + "!") << name;
    for (const auto& name : c.links) EXPECT_TRUE(fs::is_symlink(dir_ / name)) << name;
  }
  EXPECT_TRUE(fs::equivalent(dir_ / "shared.zip", dir_ / "other-name.zip"));
  for (const auto& f : files()) EXPECT_EQ(f.string().find(".part-"), std::string::npos) << f;
}

// Runs `body` in a child that may write `file` but not `folder`: as root (who may write
// any folder) the child becomes nobody, and the file is nobody's; as anyone else the
// folder is made read-only. The child's exit status: 0 when `body` held, otherwise the
// line that failed. A setup that cannot be made fails the test.
template <typename Body>
void as_user_who_cannot_write(const fs::path& folder, const fs::path& file, Body body) {
  const struct passwd* nobody = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
  if (::geteuid() == 0) {
    ASSERT_NE(nobody, nullptr) << "no user nobody to drop to";
    ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  } else {
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (nobody && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)) ::_exit(200);
    // The setup's premise: no new name can be made in the folder.
    if (::access(folder.c_str(), W_OK) == 0) ::_exit(201);
    ::_exit(body());
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod(folder.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "200: could not drop to nobody, 201: the folder is writable, else the line";
}

// A file the user picked, which the user may write, in a folder the user may not: there
// is no room for a part file, so the file is written in place, keeping its mode and its other names; an abort
// there leaves it empty rather than half written.
TEST_F(Saving, AFileInAFolderTheUserMayNotWriteIsWrittenInPlace) {
  std::ofstream(target_) << "old content";
  ASSERT_EQ(::chmod(target_.c_str(), 0640), 0);
  fs::create_hard_link(target_, dir_ / "other-name.zip");
  const std::string big(3 * kSaveBufferBytes + 5, 'b');  // a piece past the buffer as well
  as_user_who_cannot_write(dir_, target_, [&]() -> int {
    // A caller that needs the part file gets the folder's refusal, and the file is as it was.
    if (platform::files::save_whole_file(target_, "never").ok() || read_file(target_) != "old content") return __LINE__;
    auto whole = picks(target_);
    if (!save_file(whole, "x", "whole").value_or(false)) return __LINE__;
    if (read_file(target_) != "whole") return __LINE__;
    auto streamed = picks(target_);
    if (!save_stream_open(streamed, state_, "x").value_or(false)) return __LINE__;
    if (!save_stream_write(state_, framework::Bytes(3, 'a')).ok()) return __LINE__;
    if (!save_stream_write(state_, framework::Bytes(big.begin(), big.end())).ok()) return __LINE__;
    if (!save_stream_close(state_).ok()) return __LINE__;
    if (read_file(target_) != "aaa" + big) return __LINE__;
    auto aborted = picks(target_);
    if (!save_stream_open(aborted, state_, "x").value_or(false)) return __LINE__;
    if (!save_stream_write(state_, framework::Bytes(2 * kSaveBufferBytes, 'c')).ok()) return __LINE__;
    save_stream_abort(state_);
    if (!fs::exists(target_) || fs::file_size(target_) != 0) return __LINE__;
    // A new file cannot be made there: the folder's refusal is the answer.
    auto fresh = picks(dir_ / "new.zip");
    auto refused = save_file(fresh, "x", "data");
    if (refused.ok() || commands::display_command_error(refused.error()).find("(os error 13)") == std::string::npos) {
      return __LINE__;
    }
    return 0;
  });
  struct stat st {};
  ASSERT_EQ(::stat(target_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_nlink, 2u);
  EXPECT_TRUE(fs::equivalent(target_, dir_ / "other-name.zip"));
  EXPECT_EQ(files(), (std::vector<fs::path>{"export.zip", "other-name.zip"}));  // no part file, no new file
}

TEST_F(Saving, ALinkLoopIsAClearError) {
  fs::create_symlink("b.zip", dir_ / "a.zip");
  fs::create_symlink("a.zip", dir_ / "b.zip");
  auto dialogs = picks(dir_ / "a.zip");
  auto r = save_file(dialogs, "a.zip", "data");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(commands::display_command_error(r.error()).find("(os error 40)"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(dir_ / "a.zip"));
}

TEST(DialogPath, OnlyLocalFileUrlsArePaths) {
  struct Case {
    PickedFile picked;
    const char* path;  // empty: unusable
  };
  const Case cases[] = {
      {{PickedFile::Kind::Path, "/home/u/a b.zip"}, "/home/u/a b.zip"},
      {{PickedFile::Kind::Uri, "file:///home/u/a%20b.zip"}, "/home/u/a b.zip"},
      {{PickedFile::Kind::Uri, "file://localhost/home/u/x.zip"}, "/home/u/x.zip"},
      {{PickedFile::Kind::Uri, "FILE://LOCALHOST/tmp/x"}, "/tmp/x"},
      {{PickedFile::Kind::Uri, "file://server/share/x.zip"}, ""},
      {{PickedFile::Kind::Uri, "smb://server/share/x.zip"}, ""},
      {{PickedFile::Kind::Uri, "https://example.com/x.zip"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picked.value);
    auto r = dialog_path_to_local_path(c.picked);
    if (*c.path) {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(r->string(), c.path);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(commands::display_command_error(r.error()), "save dialog returned an unusable path");
    }
  }
}

}  // namespace
