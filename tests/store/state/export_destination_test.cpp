// Exports into chosen files: the destination as the save path treats it, and the part
// files of exports that were killed midway.
#include "store/state/export_destination.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "store/state/startup.h"
#include "store/state/state_fixture.h"

namespace {

namespace fs = std::filesystem;
using store::testing::StateTest;
namespace state_ns = store::state;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_all(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ExportDestination : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    fs::create_directories(out_);
    write_all(archive_, "PK archive bytes");
  }
  fs::path record() const { return state_->root() / std::string(state_ns::kExportPartRecord); }
  const fs::path out_ = dir_ / "out";
  const fs::path archive_ = dir_ / "archive.zip";
};

// The chosen file as the shell's own saving treats it: the longest legal name, a link
// that stays a link, a file whose other hard link sees the new content.
TEST_F(ExportDestination, TheChosenFileIsSavedLikeAnyFileTheUserPicks) {
  const std::string long_name = std::string(250, 'n') + ".zip";  // 254 bytes
  ASSERT_TRUE(state_ns::save_export_archive(record(), archive_, out_ / long_name).ok());
  EXPECT_EQ(read_all(out_ / long_name), "PK archive bytes");

  write_all(out_ / "real.zip", "old");
  fs::create_symlink("real.zip", out_ / "link.zip");
  ASSERT_TRUE(state_ns::save_export_archive(record(), archive_, out_ / "link.zip").ok());
  EXPECT_TRUE(fs::is_symlink(out_ / "link.zip"));
  EXPECT_EQ(read_all(out_ / "real.zip"), "PK archive bytes");

  write_all(out_ / "shared.zip", "old");
  fs::create_hard_link(out_ / "shared.zip", out_ / "other-name.zip");
  ASSERT_TRUE(state_ns::save_export_archive(record(), archive_, out_ / "shared.zip").ok());
  EXPECT_EQ(read_all(out_ / "other-name.zip"), "PK archive bytes");

  EXPECT_EQ(names_in(out_), (std::vector<std::string>{"link.zip", long_name, "other-name.zip", "real.zip", "shared.zip"}));
}

// A failed export (the archive cannot be read) leaves the chosen file as it was and no
// part file beside it.
TEST_F(ExportDestination, AFailedCopyLeavesTheOldFileAndNoPartFile) {
  write_all(out_ / "study.zip", "old");
  auto saved = state_ns::save_export_archive(record(), dir_ / "missing.zip", out_ / "study.zip");
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(read_all(out_ / "study.zip"), "old");
  EXPECT_EQ(names_in(out_), (std::vector<std::string>{"study.zip"}));
  EXPECT_FALSE(state_ns::save_export_archive(record(), archive_, dir_ / "no-folder" / "study.zip").ok());
}

// An export killed while it writes leaves its part file; it is not touched while the
// export runs, and goes at the next start or at the next export into that folder.
TEST_F(ExportDestination, AKilledExportsPartFileGoesAtStartOrAtTheNextExportThere) {
  enum class Then { Restart, ExportBeside };
  for (Then then : {Then::Restart, Then::ExportBeside}) {
    SCOPED_TRACE(then == Then::Restart ? "restart" : "export beside");
    const fs::path fifo = dir_ / "slow-archive";
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Blocks reading the archive until the parent kills it.
      (void)state_ns::save_export_archive(record(), fifo, out_ / "study.zip");
      ::_exit(0);
    }
    // The child opens the archive only once its part file exists, is locked and listed.
    const int feed = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(feed, 0);
    ASSERT_EQ(::write(feed, "PK partial", 10), 10);

    EXPECT_EQ(state_ns::remove_abandoned_export_parts(record(), std::nullopt), 0u);  // still running
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(feed);
    auto names = names_in(out_);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind(".study.zip.part-", 0), 0u) << names[0];

    if (then == Then::Restart) {
      state_ = state_ns::new_store_state(dir_ / "store");
      EXPECT_TRUE(names_in(out_).empty());
    } else {
      ASSERT_TRUE(state_ns::save_export_archive(record(), archive_, out_ / "beside.zip").ok());
      EXPECT_EQ(names_in(out_), (std::vector<std::string>{"beside.zip"}));
      fs::remove(out_ / "beside.zip");
    }
  }
}

}  // namespace
