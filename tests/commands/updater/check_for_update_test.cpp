/*
 * Runs the update check against a loopback server that plays both the manifest endpoint and the
 * download host, with signatures made by the minisign tool. A test arranges the served files,
 * calls the check, then compares three things: the answer, the ready update held in the state, and
 * the folders left under "updates". The key pair is shared by the whole suite, while server,
 * configuration, state and directory are new for each test.
 */
#include "commands/updater/check_for_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/text/base64.h"
#include "commands/support/loopback_http_server.h"
#include "commands/updater/signing_fixture.h"

namespace {

using namespace commands::updater;
using testing_support::CannedResponse;
using testing_updater::read_file;
using testing_updater::write_file;
namespace fs = std::filesystem;

const std::string kInstaller = "#!/bin/sh\nexit 0\n";

class CheckForUpdate : public ::testing::Test {
 protected:
  // The key pair is made once per suite because each pair costs a run of an external program; the
  // tests only read it.
  static void SetUpTestSuite() {
    keys_ = fs::temp_directory_path() / ("vantrelo-check-keys-" + std::to_string(::getpid()));
    key_ = testing_updater::make_key(keys_);
  }
  static void TearDownTestSuite() { fs::remove_all(keys_); }

  void SetUp() override {
    // The process id and test name keep parallel runs apart, and the removal clears what an
    // earlier run with the same id may have left.
    dir_ = fs::temp_directory_path() / ("vantrelo-check-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    state_ = std::make_unique<StagedUpdateState>(dir_ / "updates");
    // The placeholders expand to /desktop/linux-x86_64/latest.json, the path the tests register.
    // The port is known only once the server member exists, so the URL is built here.
    config_.endpoints = {server_.url("/desktop/{{target}}-{{arch}}/latest.json")};
    config_.pubkey = key_.pubkey_base64;
    config_.current_version = "3.1.0";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Serves `installer` signed with `trusted_comment` and a manifest announcing `version`.
  void offer(const std::string& version, const std::string& installer, const std::string& trusted_comment,
             bool legacy = false) {
    const fs::path file = dir_ / "signed.run";
    // The signature is made over kInstaller, not over the `installer` argument. A caller that
    // passes altered bytes therefore serves a download that its signature does not cover.
    write_file(file, kInstaller);
    const std::string signature = testing_updater::sign_file(key_, file, trusted_comment, legacy);
    server_.set("/files/setup.run", testing_support::reply(200, installer));
    // The signature field carries Base64 of the whole signature file, comment lines included, so
    // it fits into one JSON string.
    const std::string manifest = R"({"version":")" + version + R"(","platforms":{"linux-x86_64":{"url":")" +
                                 server_.url("/files/setup.run") + R"(","signature":")" +
                                 base::encode_base64(signature) + R"("}}})";
    server_.set("/desktop/linux-x86_64/latest.json", testing_support::reply(200, manifest));
  }

  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    // With the error code, a missing "updates" folder gives an empty list instead of an exception.
    // The names are sorted because directory order is unspecified.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_ / "updates", ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // An unexpected success becomes "(ok)", so comparing with an expected error text fails readably
  // instead of reading an error that is not there.
  std::string error_of(const base::Result<std::optional<std::string>, commands::CommandError>& r) {
    return r.ok() ? "(ok)" : commands::display_command_error(r.error());
  }

  static inline fs::path keys_;
  static inline testing_updater::SigningKey key_;
  testing_support::LoopbackHttpServer server_;
  fs::path dir_;
  UpdaterConfig config_;
  std::unique_ptr<StagedUpdateState> state_;
};

TEST_F(CheckForUpdate, NewerReleaseIsDownloadedVerifiedAndKeptAlone) {
  // An older release folder and a plain file are there beforehand: the check must remove the first
  // and leave the second.
  fs::create_directories(dir_ / "updates" / "3.0.5");
  write_file(dir_ / "updates" / "stray.txt", "stays");
  offer("3.2.0", kInstaller, "timestamp:1\tversion:3.2.0");
  auto r = check_for_update(config_, *state_);
  ASSERT_TRUE(r.ok()) << error_of(r);
  // The first star opens the result and the second the optional version inside it.
  EXPECT_EQ(**r, "3.2.0");
  EXPECT_EQ(entries(), (std::vector<std::string>{"3.2.0", "stray.txt"}));
  const fs::path installer = dir_ / "updates" / "3.2.0" / "setup.run";
  EXPECT_EQ(read_file(installer), kInstaller);
  struct stat st {};
  ASSERT_EQ(::stat(installer.c_str(), &st), 0);
  // The mask drops the file type bits; what remains must let the owner, and nobody else, read,
  // write and run the installer.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::exists(dir_ / "updates" / "3.2.0" / "setup.run.minisig"));
  ASSERT_TRUE(state_->get());
  EXPECT_EQ(state_->get()->installer, installer);

  // The same release again while its installer exists: answered without a download.
  const auto before = server_.requests().size();
  auto again = check_for_update(config_, *state_);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(**again, "3.2.0");
  EXPECT_EQ(server_.requests().size(), before + 1);  // the manifest only
}

TEST_F(CheckForUpdate, NothingNewerWithdrawsTheReadyUpdate) {
  // 204 is an HTTP status, while 0 merely selects the branch with a manifest that announces the
  // running version.
  for (int status : {204, 0}) {
    SCOPED_TRACE(status);
    // Built anew in each round, because the check under test deletes the folder and empties the
    // state.
    fs::create_directories(dir_ / "updates" / "3.2.0");
    write_file(dir_ / "updates" / "3.2.0" / "setup.run", kInstaller);
    state_->set({"3.2.0", dir_ / "updates" / "3.2.0" / "setup.run"});
    if (status == 204) {
      server_.set("/desktop/linux-x86_64/latest.json", testing_support::reply(204, ""));
    } else {
      offer("3.1.0", kInstaller, "version:3.1.0");  // the running version: not newer
    }
    auto r = check_for_update(config_, *state_);
    ASSERT_TRUE(r.ok()) << error_of(r);
    // The result is a success holding an empty optional: no update is an answer, not an error.
    EXPECT_FALSE(*r);
    EXPECT_FALSE(state_->get());
    EXPECT_FALSE(fs::exists(dir_ / "updates" / "3.2.0"));
  }
}

TEST_F(CheckForUpdate, RefusedDownloadsLeaveNoReleaseFolder) {
  struct Case {
    const char* name;
    std::string version;
    std::string trusted_comment;
    bool flip = false;
    int status = 200;
    std::string declared_length;
    const char* error;
  };
  // 536870912 bytes is 512 * 1024 * 1024, so a declared 600000000 is over the cap although the
  // body sent is tiny. The last row has both a bad status and an excessive length, and pins that
  // the status is the one reported.
  const Case cases[] = {
      {"flipped byte", "3.2.0", "version:3.2.0", true, 200, "", "The signature verification failed"},
      {"signed for another version", "3.1.0", "timestamp:1\tversion:3.1.1", false, 200, "",
       "The update was signed for version 3.1.1 but the update endpoint announced version 3.1.0. The endpoint "
       "response may have been tampered with to force installing a different release."},
      {"404", "3.2.0", "version:3.2.0", false, 404, "", "`Download request failed with status: 404 Not Found`"},
      {"declared over the cap", "3.2.0", "version:3.2.0", false, 200, "600000000",
       "the update download exceeds 536870912 bytes"},
      {"404 declared over the cap", "3.2.0", "version:3.2.0", false, 404, "600000000",
       "`Download request failed with status: 404 Not Found`"},
  };
  // One row announces 3.1.0, which must count as newer to get as far as the download.
  config_.current_version = "3.0.0";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string installer = kInstaller;
    // Byte 4 is the "i" of "/bin"; flipping its lowest bit makes it "h", so the length stays the
    // same and just the content differs.
    if (c.flip) installer[4] ^= 1;
    offer(c.version, installer, c.trusted_comment);
    CannedResponse download = testing_support::reply(c.status, installer);
    download.declared_length = c.declared_length;
    // Replaces the download that offer() registered; the manifest and its signature stay in place.
    server_.set("/files/setup.run", download);
    auto r = check_for_update(config_, *state_);
    EXPECT_EQ(error_of(r), c.error);
    EXPECT_TRUE(entries().empty());
    EXPECT_FALSE(state_->get());
  }
}

TEST_F(CheckForUpdate, FailedCheckAnswersTheReadyUpdateOrTheError) {
  // An error page larger than any manifest is still an unsuccessful status.
  for (std::size_t body : {std::size_t{4}, std::size_t{2} << 20}) {
    SCOPED_TRACE(body);
    server_.set("/desktop/linux-x86_64/latest.json", testing_support::reply(500, std::string(body, 'x')));
    auto none = check_for_update(config_, *state_);
    EXPECT_EQ(error_of(none), "Could not fetch a valid release JSON from the remote");
  }

  // No installer is written at this path, so the version answered after the failed fetch comes
  // from the recorded state alone.
  state_->set({"3.2.0", dir_ / "updates" / "3.2.0" / "setup.run"});
  auto kept = check_for_update(config_, *state_);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(**kept, "3.2.0");

  // The state still holds 3.2.0, yet missing endpoints are reported as an error and not covered by
  // the ready update.
  config_.endpoints.clear();
  EXPECT_EQ(error_of(check_for_update(config_, *state_)), "Updater does not have any endpoints set.");
}

TEST_F(CheckForUpdate, LegacySignaturesAreAccepted) {
  offer("3.2.0", kInstaller, "version:3.2.0", true);
  auto r = check_for_update(config_, *state_);
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(**r, "3.2.0");
}

}  // namespace
