// The tool server's entries in the command table, and its shared state.
#pragma once

namespace framework {
class AppHandle;
}
namespace ipc {
class CommandTable;
}

namespace commands::mcp {

// mcp_start (asynchronous), mcp_stop and mcp_resolve (synchronous).
void register_commands(ipc::CommandTable& table);
// Registers an empty McpState; start-up calls it once, before the first command.
void register_state(framework::AppHandle& app);

}  // namespace commands::mcp
