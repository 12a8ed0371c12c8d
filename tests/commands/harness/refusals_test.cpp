// Removals wait for agent runs to end: both refuse while any session is in the table,
// of either kind, and change nothing.
#include <future>
#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <gtest/gtest.h>

#include "commands/harness/account_commands.h"
#include "commands/harness/remove_harness.h"
#include "commands/harness/startup.h"
#include "harness_test_dir.h"

namespace commands::harness {
namespace {

namespace asio = boost::asio;

// Lets a plain test call a coroutine: it is started on the runtime's io context and the calling
// thread blocks until the result is there. Another thread has to be running that context, so
// calling this from the io thread itself would never return.
template <typename T>
T run(framework::Runtime& runtime, asio::awaitable<T> work) {
  std::promise<T> done;
  auto future = done.get_future();
  // The lambda holds work and done by reference. Both live in this frame, which stays until get()
  // has the value.
  asio::co_spawn(
      runtime.io(), [&]() -> asio::awaitable<void> { done.set_value(co_await std::move(work)); }, asio::detached);
  return future.get();
}

TEST(Removals, RefusedWhileAnyAgentRunGoesOn) {
  testing::TestDir dir;
  framework::Runtime runtime;
  auto root = dir.path() / "harness";
  // A stand-alone text file is enough of an install here, as the test only asks whether the folder
  // is still there.
  testing::write_file(root / "codex" / "vendor" / "x86_64-unknown-linux-musl" / "bin" / "codex", "installed");
  auto state = load_accounts(root, runtime.io(), nullptr);
  auto account = add_harness_account(*state, HarnessKind::Claude, std::nullopt);
  ASSERT_TRUE(account.ok());
  auto agents = agent_runs::new_session_table(root / "sessions");
  // The table is given an id and no harness kind, so this one entry has to hold up the removal of
  // Codex as well as that of a Claude account.
  ASSERT_TRUE(agents->reserve("a-claude-run"));

  auto removed = run(runtime, remove_harness(state, agents, runtime, HarnessKind::Codex));
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error(), "A run is still going. Stop it before deleting.");
  EXPECT_TRUE(std::filesystem::exists(root / "codex"));

  auto account_removed = run(runtime, remove_harness_account(state, agents, HarnessKind::Claude, account->id));
  ASSERT_FALSE(account_removed.ok());
  EXPECT_EQ(account_removed.error(), "A run is still going. Stop it before removing an account.");
  EXPECT_EQ(list_harness_accounts(*state, HarnessKind::Claude).size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(account->dir));

  // Nothing but the session changes before the same two calls are made again, so their success
  // shows that it alone caused the refusals.
  agents->release("a-claude-run");
  ASSERT_TRUE(run(runtime, remove_harness(state, agents, runtime, HarnessKind::Codex)).ok());
  EXPECT_FALSE(std::filesystem::exists(root / "codex"));
  ASSERT_TRUE(run(runtime, remove_harness_account(state, agents, HarnessKind::Claude, account->id)).ok());
  EXPECT_TRUE(list_harness_accounts(*state, HarnessKind::Claude).empty());
  EXPECT_FALSE(std::filesystem::exists(account->dir));
  // Unknown ids and missing folders are no errors.
  EXPECT_TRUE(run(runtime, remove_harness_account(state, agents, HarnessKind::Claude, "ffffffff")).ok());
  // The codex folder went with the earlier removal, so this second call finds nothing to delete.
  EXPECT_TRUE(run(runtime, remove_harness(state, agents, runtime, HarnessKind::Codex)).ok());
  runtime.shutdown();
}

}  // namespace
}  // namespace commands::harness
