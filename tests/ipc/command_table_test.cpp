// The command table refuses a second registration of a name, whichever way either
// was added, instead of letting the later body replace the earlier.
#include "ipc/command_table.h"

#include <gtest/gtest.h>

namespace {

ipc::CommandResult answer_null(ipc::Call&) { return ipc::CommandOutput(); }
void answer_later(ipc::Call&, framework::InvokeResolver) {}

TEST(CommandTableDeathTest, ANameRegisteredTwiceEndsTheProgram) {
  ipc::CommandTable table;
  table.add("local_query", ipc::ExecMode::Sync, answer_null);
  table.add_deferred("mcp_start", ipc::ExecMode::Async, answer_later);
  EXPECT_DEATH(table.add("local_query", ipc::ExecMode::Async, answer_null), "command local_query registered twice");
  EXPECT_DEATH(table.add("mcp_start", ipc::ExecMode::Sync, answer_null), "command mcp_start registered twice");
  EXPECT_DEATH(table.add_deferred("local_query", ipc::ExecMode::Sync, answer_later),
               "command local_query registered twice");
  EXPECT_EQ(table.names(), (std::vector<std::string>{"local_query", "mcp_start"}));
}

}  // namespace
