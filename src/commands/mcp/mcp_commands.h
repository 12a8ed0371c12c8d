// The bodies of the tool-server commands mcp_start, mcp_stop and mcp_resolve, over
// typed arguments; the command table reads the arguments and calls these.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "commands/mcp/call_sink.h"
#include "commands/mcp/mcp_state.h"
#include "commands/mcp/tool_descriptor.h"

namespace boost::asio {
class io_context;
}

namespace commands::mcp {

struct McpStartResult {
  std::string url;
  std::string config;  // compact JSON text of the client configuration
  std::string token;

  nlohmann::ordered_json to_json() const;
};

// The Authorization-header client configuration handed to agent programs.
std::string client_config_text(const std::string& url, const std::string& token);

// Opens a session and, on first use, binds the listener and starts it on `io`.
base::Result<McpStartResult, std::string> mcp_start(const std::shared_ptr<McpState>& state,
                                                    boost::asio::io_context& io, std::vector<ToolDescriptor> tools,
                                                    std::optional<std::string> instructions,
                                                    std::shared_ptr<CallSink> on_call);

// Closes the session and answers its waiting calls as cancelled. Unknown tokens are
// no error.
void mcp_stop(McpState& state, const std::string& token);

// Completes the waiting call `id`; an id that is not pending is ignored.
void mcp_resolve(McpState& state, const std::string& id, std::optional<nlohmann::ordered_json> value,
                 std::optional<nlohmann::ordered_json> content, std::optional<nlohmann::ordered_json> structured,
                 std::optional<std::string> error);

}  // namespace commands::mcp
