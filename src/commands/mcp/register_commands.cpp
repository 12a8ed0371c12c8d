// The tool-server commands over the command layer: argument reading in table-row
// order, the channel as the session's call sink, and the body errors as texts.
#include "commands/mcp/register_commands.h"

#include <memory>

#include "commands/mcp/mcp_commands.h"
#include "framework/core/app_handle.h"
#include "framework/core/channel.h"
#include "ipc/command_table.h"

namespace commands::mcp {
namespace {

using nlohmann::ordered_json;

// The interface's onCall channel as the session's call sink.
class ChannelSink : public CallSink {
 public:
  explicit ChannelSink(framework::Channel channel) : channel_(std::move(channel)) {}
  // Passes the channel's own result back, so the caller of the sink learns whether the send
  // succeeded.
  bool send(const ordered_json& event) override { return channel_.send(event); }

 private:
  framework::Channel channel_;
};

// Yields an error instead of a null pointer when no state has been registered. The shared pointer
// keeps the state alive for the length of the command.
base::Result<std::shared_ptr<McpState>, ipc::IpcError> managed_state(ipc::Call& call) {
  auto state = call.app().state_ptr<McpState>();
  if (!state) return base::Err(ipc::invoke_error_from_string("state not managed"));
  return state;
}

// The arguments are all read before mcp_start runs, so a bad one leaves neither a session nor a
// listener behind. With several bad arguments, the first one read decides the error.
ipc::CommandResult start_command(ipc::Call& call) {
  TRY_ASSIGN(auto state, managed_state(call));
  TRY_ASSIGN(const ordered_json* tools_value, call.raw_arg("tools"));
  // A null pointer means the key is absent, which gets a different error from a value that is
  // present but cannot be read as tool descriptors.
  if (!tools_value) return base::Err(ipc::missing_key_error(call.item("tools")));
  auto tools = read_tool_descriptors(*tools_value);
  if (!tools.ok()) return base::Err(ipc::arg_error(call.item("tools"), tools.error()));
  TRY_ASSIGN(auto instructions, call.optional_string_arg("instructions"));
  TRY_ASSIGN(auto channel, call.channel_arg("onCall"));
  auto started = mcp_start(state, call.app().runtime().io(), std::move(tools).value(), std::move(instructions),
                           std::make_shared<ChannelSink>(std::move(channel)));
  if (!started.ok()) return base::Err(ipc::invoke_error_from_string(std::move(started).error()));
  return started.value().to_json();
}

ipc::CommandResult stop_command(ipc::Call& call) {
  TRY_ASSIGN(auto state, managed_state(call));
  TRY_ASSIGN(auto token, call.string_arg("token"));
  mcp_stop(*state, token);
  // The answer is the same null whether or not the token was known.
  return ordered_json(nullptr);
}

// Only `id` is required. The four outcome arguments may come in any combination, and mcp_resolve
// settles which one counts.
ipc::CommandResult resolve_command(ipc::Call& call) {
  TRY_ASSIGN(auto state, managed_state(call));
  TRY_ASSIGN(auto id, call.string_arg("id"));
  TRY_ASSIGN(auto value, call.optional_json_arg("value"));
  TRY_ASSIGN(auto content, call.optional_json_arg("content"));
  TRY_ASSIGN(auto structured, call.optional_json_arg("structured"));
  TRY_ASSIGN(auto error, call.optional_string_arg("error"));
  mcp_resolve(*state, id, std::move(value), std::move(content), std::move(structured), std::move(error));
  return ordered_json(nullptr);
}

}  // namespace

void register_commands(ipc::CommandTable& table) {
  // mcp_start is the one command here that may bind a socket or wait for another start's bind, and
  // it is added as Async.
  table.add("mcp_start", ipc::ExecMode::Async, start_command);
  table.add("mcp_stop", ipc::ExecMode::Sync, stop_command);
  table.add("mcp_resolve", ipc::ExecMode::Sync, resolve_command);
}

// managed_state looks the state up by this type, so until this has run each of the three commands
// fails with "state not managed".
void register_state(framework::AppHandle& app) { app.manage(std::make_shared<McpState>()); }

}  // namespace commands::mcp
