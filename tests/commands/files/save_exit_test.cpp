// A stream left open at an orderly exit is finished; part files a crash left behind
// are found through the record and removed once they are a day old.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files/part_files.h"
#include "commands/files/save_commands.h"

namespace {

using namespace commands::files;
using namespace platform::files;
using framework::PickedFile;
using framework::ScriptedFileDialogs;
namespace fs = std::filesystem;

class SaveAtExit : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vantrelo-save-exit-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    record_ = dir_ / "data" / std::string(kPartRecordFile);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path part_file(const std::string& name, std::chrono::hours age) {
    const fs::path p = dir_ / name;
    std::ofstream(p) << "partial";
    fs::last_write_time(p, fs::file_time_type::clock::now() - age);
    return p;
  }

  fs::path dir_, record_;
};

TEST_F(SaveAtExit, AnOpenStreamIsFinishedWithWhatWasWritten) {
  SaveStreamState state;
  const fs::path target = dir_ / "export.zip";
  std::ofstream(target) << "old";
  ScriptedFileDialogs dialogs(PickedFile{PickedFile::Kind::Path, target});
  ASSERT_EQ(start_part_record(state, record_), 0u);
  ASSERT_TRUE(save_stream_open(dialogs, state, "export.zip").value());
  ASSERT_TRUE(save_stream_write(state, framework::Bytes(20000, 'a')).ok());  // straight to the file
  ASSERT_TRUE(save_stream_write(state, framework::Bytes(10, 'b')).ok());     // still buffered
  auto finished = finish_save_stream_at_exit(state);
  ASSERT_TRUE(finished.ok());
  EXPECT_TRUE(*finished);
  EXPECT_EQ(read(target), std::string(20000, 'a') + std::string(10, 'b'));
  EXPECT_FALSE(state.slot());
  // Nothing open: nothing to do.
  auto again = finish_save_stream_at_exit(state);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(*again);
  // The stream's part file was listed; it is gone now, so the next start drops the entry.
  EXPECT_NE(read(record_).find(".export.zip.part-"), std::string::npos);
  SaveStreamState next;
  EXPECT_EQ(start_part_record(next, record_), 0u);
  EXPECT_EQ(read(record_), "");
}

TEST_F(SaveAtExit, StalePartFilesAreRemovedAtStartUp) {
  const fs::path old_part = part_file(".a.pdf.part-Ab12Cd", std::chrono::hours(30));
  const fs::path young_part = part_file(".b.pdf.part-Xy34Zw", std::chrono::hours(2));
  const fs::path owned_part = part_file(".c.pdf.part-Qq00Rr", std::chrono::hours(48));
  const fs::path not_a_part = part_file("notes.txt", std::chrono::hours(48));
  const fs::path unlisted = part_file(".d.pdf.part-Mm11Nn", std::chrono::hours(48));
  for (const auto& p : {old_part, young_part, owned_part, not_a_part}) record_part_file(record_, p);
  record_part_file(record_, dir_ / ".gone.pdf.part-Gg55Hh");

  EXPECT_EQ(remove_stale_part_files(record_, owned_part, fs::file_time_type::clock::now()), 1u);
  EXPECT_FALSE(fs::exists(old_part));
  EXPECT_TRUE(fs::exists(young_part));   // younger than a day
  EXPECT_TRUE(fs::exists(owned_part));   // an open stream's
  EXPECT_TRUE(fs::exists(not_a_part));   // not of the part-file form, whatever the record says
  EXPECT_TRUE(fs::exists(unlisted));     // no stream of this program wrote it
  EXPECT_EQ(read(record_), young_part.string() + "\n" + owned_part.string() + "\n");
  // A day later the young one goes too.
  EXPECT_EQ(remove_stale_part_files(record_, owned_part, fs::file_time_type::clock::now() + std::chrono::hours(23)), 1u);
  EXPECT_FALSE(fs::exists(young_part));
}

TEST(PartFileNames, OnlyTheFormAStreamMakes) {
  for (const char* yes : {".export.zip.part-aB3dE9", ".x.part-000000"}) EXPECT_TRUE(is_part_file_name(yes)) << yes;
  for (const char* no : {"export.zip.part-aB3dE9", ".export.zip.part-aB3dE", ".export.zip.part-aB3dE!", ".part-aB3dE9",
                         ".export.zip", ""}) {
    EXPECT_FALSE(is_part_file_name(no)) << no;
  }
}

}  // namespace
