/*
 * Exercises what happens to downloaded releases at program start and on a restart to update, using
 * shell scripts as installers. Each script writes its arguments to ran.txt, so a test can tell
 * from that file whether an installer ran and how. Release folders are staged and signed first,
 * then the start or restart step runs, and the test looks at the file, the folders and the
 * returned state. Installers run as separate processes, so their output has to be waited for.
 */
#include "commands/updater/staged_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "commands/updater/exit_steps.h"
#include "commands/updater/signing_fixture.h"
#include "framework/core/app_handle.h"

namespace {

using namespace commands::updater;
using testing_updater::read_file;
using testing_updater::write_file;
namespace fs = std::filesystem;

// Gives each test its own directory with an "updates" folder, with 3.1.0 as the running version.
// The key pair is made once and shared.
class StagedUpdates : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keys_ = fs::temp_directory_path() / ("vantrelo-staged-keys-" + std::to_string(::getpid()));
    key_ = testing_updater::make_key(keys_);
  }
  static void TearDownTestSuite() { fs::remove_all(keys_); }

  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vantrelo-staged-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(updates());
    config_.pubkey = key_.pubkey_base64;
    config_.current_version = "3.1.0";
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path updates() const { return dir_ / "updates"; }
  fs::path ran() const { return dir_ / "ran.txt"; }

  // A release folder whose installer records its arguments and whether its marker
  // existed when it ran.
  fs::path stage(const std::string& version, bool sign = true, const std::string& signed_version = "") {
    const fs::path folder = updates() / version;
    fs::create_directories(folder);
    const fs::path installer = folder / kInstallerName;
    // The script writes to a .tmp file and then renames it, so ran.txt appears complete or not at
    // all and a waiting test cannot read half a line. The word "marker" is added only if the
    // marker file exists when the script runs.
    write_file(installer, "#!/bin/sh\n[ -f \"" + (folder / kAppliedMarker).string() + "\" ] && m=marker\necho \"$* $m\" > \"" +
                              ran().string() + ".tmp\"\nmv \"" + ran().string() + ".tmp\" \"" + ran().string() + "\"\n");
    ::chmod(installer.c_str(), 0700);
    if (sign) {
      // Signed after the script is written, since the signature covers its bytes. By default the
      // folder's own version is signed; a different one stages a mismatch.
      testing_updater::sign_file(key_, installer, "version:" + (signed_version.empty() ? version : signed_version));
    }
    return folder;
  }

  std::string wait_for_run() const {
    // Polls up to 100 times at 50 ms, about 5 seconds in all. If nothing ran, the result is empty
    // and the caller's comparison fails.
    for (int i = 0; i < 100 && !fs::exists(ran()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return fs::exists(ran()) ? read_file(ran()) : "";
  }

  static inline fs::path keys_;
  static inline testing_updater::SigningKey key_;
  fs::path dir_;
  UpdaterConfig config_;
};

TEST_F(StagedUpdates, NewerInstallerStartsAndTheProcessEnds) {
  stage("3.0.0");
  stage("3.2.0");
  // The call ends the process, so the death test runs it in a child. Its effects on disk remain
  // visible here, and the installer may still be running when the child has gone.
  EXPECT_EXIT(apply_staged_update(config_, dir_, false), ::testing::ExitedWithCode(0), "");
  // Seeing "marker" proves that the marker was written before the installer started, not
  // afterwards.
  EXPECT_EQ(wait_for_run(), "/P /R /UPDATE /ARGS marker\n");
  EXPECT_FALSE(fs::exists(updates() / "3.0.0"));
  EXPECT_TRUE(fs::exists(updates() / "3.2.0" / kAppliedMarker));
}

TEST_F(StagedUpdates, LaunchWithArgumentsKeepsTheNewestForARestart) {
  stage("3.2.0");
  stage("3.3.0");
  // With true as the third argument nothing is started, although both staged releases are newer
  // than 3.1.0. The newest is handed back as ready and the other folder is removed.
  auto state = apply_staged_update(config_, dir_, true, [] { FAIL() << "nothing may start"; });
  ASSERT_TRUE(state->get());
  EXPECT_EQ(state->get()->version, "3.3.0");
  EXPECT_FALSE(fs::exists(updates() / "3.2.0"));
  EXPECT_FALSE(fs::exists(updates() / "3.3.0" / kAppliedMarker));
  EXPECT_FALSE(fs::exists(ran()));

  framework::AppHandle app({1, 1});
  bool ended = false;
  // No ExitSteps are managed by this app, so the callable passed in is what ends the program; here
  // it merely sets a flag.
  auto restarted = restart_to_update(app, config_, *state, [&] { ended = true; });
  ASSERT_TRUE(restarted.ok());
  EXPECT_TRUE(ended);
  EXPECT_EQ(wait_for_run(), "/P /R /UPDATE /ARGS marker\n");
  // The first restart used up the ready update, so a second one has nothing to install.
  EXPECT_EQ(commands::display_command_error(restart_to_update(app, config_, *state, [] {}).error()),
            "no update is ready to install");
}

TEST_F(StagedUpdates, RestartEndsTheSessionsFirstAndLeavesThroughTheShutdownSteps) {
  stage("3.2.0");
  auto state = apply_staged_update(config_, dir_, true, [] { FAIL() << "nothing may start"; });
  ASSERT_TRUE(state->get());
  framework::AppHandle app({1, 1});
  auto steps = std::make_shared<ExitSteps>();
  std::vector<std::string> order;
  // The label depends on whether the installer's output already exists, so the comparison below
  // fails if the installer has finished before the sessions are ended.
  steps->set_end_sessions([&] { order.push_back(fs::exists(ran()) ? "sessions after the installer" : "sessions"); });
  steps->set_leave([&] { order.push_back("leave"); });
  // Once the steps are managed by the app, the restart leaves through them and must not call the
  // fallback passed to it.
  app.manage(steps);
  auto restarted = restart_to_update(app, config_, *state, [] { FAIL() << "the shutdown steps end the program"; });
  ASSERT_TRUE(restarted.ok());
  EXPECT_EQ(wait_for_run(), "/P /R /UPDATE /ARGS marker\n");
  EXPECT_EQ(order, (std::vector<std::string>{"sessions", "leave"}));
}

TEST_F(StagedUpdates, UnusableFoldersGoAndNothingStarts) {
  stage("3.2.0");
  // This release is newer and properly signed, so the marker is the sole reason to drop it. That
  // keeps an installer from being started again at every launch.
  write_file(updates() / "3.2.0" / kAppliedMarker, "");  // started once already
  stage("3.0.0");                                           // not newer
  stage("3.4.0", false);                                    // dropped in without a signature
  stage("3.5.0", true, "3.6.0");                            // signed for another release
  fs::create_directories(updates() / "not-a-version");
  write_file(updates() / "plain-file", "stays");
  fs::create_directories(dir_ / "elsewhere" / "9.9.9");
  // The link leads to a folder named like a very new release, but lies outside "updates". Both the
  // link and its target must survive the cleanup.
  fs::create_symlink(dir_ / "elsewhere" / "9.9.9", updates() / "link");

  auto state = apply_staged_update(config_, dir_, false, [] { FAIL() << "nothing may start"; });
  EXPECT_FALSE(state->get());
  EXPECT_FALSE(fs::exists(ran()));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(updates())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"link", "plain-file"}));
  EXPECT_TRUE(fs::exists(dir_ / "elsewhere" / "9.9.9"));  // never deleted through the link
}

TEST_F(StagedUpdates, RestartRefusesATamperedInstaller) {
  const fs::path folder = stage("3.2.0");
  // The state is built directly instead of by apply_staged_update, so the check made at restart is
  // the one being tested.
  StagedUpdateState state(updates(), ReadyUpdate{"3.2.0", folder / kInstallerName});
  // Overwrites the script after it was signed, leaving the old signature beside it. The new script
  // would create ran.txt if it were ever started.
  write_file(folder / kInstallerName, "#!/bin/sh\necho swapped > \"" + ran().string() + "\"\n");
  framework::AppHandle app({1, 1});
  auto r = restart_to_update(app, config_, state, [] { FAIL() << "nothing may start"; });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(commands::display_command_error(r.error()), "The signature verification failed");
  // A refused installer is deleted with its folder, so it is not offered again at the next start.
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(ran()));
}

TEST_F(StagedUpdates, NoUpdatesFolderMeansNothingReady) {
  // SetUp creates the folder, so it has to be removed to get the state of a program that has never
  // downloaded an update.
  fs::remove_all(updates());
  EXPECT_FALSE(apply_staged_update(config_, dir_, false, [] { FAIL(); })->get());
}

}  // namespace
