// One-shot runs of an installed agent program: input fed while the output is read, a
// cancel that ends the run's group, and a program that is not installed.
#include <signal.h>

#include <thread>

#include <gtest/gtest.h>

#include "commands/agent_runs/run_events.h"
#include "commands/ai/ai_state.h"
#include "commands/ai/cli_run.h"
#include "commands/harness/harness_test_dir.h"
#include "commands/harness/install_layout.h"
#include "commands/harness/startup.h"

namespace commands::ai {
namespace {

namespace fs = std::filesystem;
using namespace agent_runs::testing;
using agent_runs::CliEvent;
using harness::testing::TestDir;

// The claude harness installed as `program`.
class OneShotRun : public ::testing::Test {
 protected:
  void install(const fs::path& program) {
    // As in both programs: a write to a child that is gone fails instead of ending us.
    ::signal(SIGPIPE, SIG_IGN);
    const fs::path root = dir_.path() / "harness";
    const fs::path binary = harness::kind_folder(root, harness::HarnessKind::Claude) / "claude";
    fs::create_directories(binary.parent_path());
    fs::create_symlink(program, binary);
    state_ = harness::load_accounts(root, runtime_.io(), groups_);
  }

  TestDir dir_;
  std::shared_ptr<platform::ProcessGroups> groups_ = std::make_shared<platform::ProcessGroups>();
  framework::Runtime runtime_;
  std::shared_ptr<harness::HarnessState> state_;
};

TEST_F(OneShotRun, FeedsInputWhileReadingOutput) {
  // cat answers as it reads: 1 MiB in, 1 MiB out, more than both pipes hold.
  install("/bin/cat");
  std::string input;
  for (int i = 0; input.size() < 1024 * 1024; ++i) input += std::to_string(i) + " some text of a line\n";
  Events events;
  CliRun cli;
  cli.stdin_text = input;
  run(runtime_, run_ai_cli(state_, cli, events.sink()));
  EXPECT_EQ(events.all().back(), exit_with(0));
  EXPECT_EQ(events.count("line"), static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')));
}

TEST_F(OneShotRun, CancelAndMissingProgram) {
  // A program that says it runs, then waits: the cancel lands on a running child.
  const fs::path waiter = dir_.path() / "waiter.sh";
  harness::testing::write_file(waiter, "#!/bin/sh\necho ready\nexec sleep 30\n");
  fs::permissions(waiter, fs::perms::owner_all);
  install(waiter);
  AiState ai_state;
  Events events;
  CliRun cli;
  cli.cancel = register_cancel(ai_state, "c1");
  auto done = begin(runtime_, run_ai_cli(state_, cli, events.sink()));
  ASSERT_TRUE(events.wait_for(line("ready")));
  cancel_ai_request(ai_state, "c1");
  ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(events.all(), (std::vector<ordered_json>{line("ready"), exit_with(std::nullopt)}));
  EXPECT_EQ(groups_->size(), 0u);

  Events missing;
  CliRun codex;
  codex.kind = harness::HarnessKind::Codex;
  run(runtime_, run_ai_cli(state_, codex, missing.sink()));
  EXPECT_EQ(missing.all(), std::vector<ordered_json>{CliEvent::error("codex not found")});
  ASSERT_FALSE(parse_cli_kind("Codex").ok());
  EXPECT_EQ(parse_cli_kind("Codex").error(), "unknown cli kind: Codex");
}

}  // namespace
}  // namespace commands::ai
