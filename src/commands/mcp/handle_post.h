// handle_post: one POST to /mcp, from the bearer check to the answer or to a tool
// call forwarded to the interface.
#pragma once

#include <memory>
#include <string_view>

#include "commands/mcp/http_answer.h"
#include "commands/mcp/mcp_state.h"
#include "commands/mcp/tool_call.h"

namespace commands::mcp {

// The session token named by the request's `Authorization: Bearer` header, if any.
std::optional<std::string> bearer_session_token(const McpState& state, const HeaderList& headers);

// `executor` runs the waiting side of a forwarded call's reply slot.
PostOutcome handle_post(const std::shared_ptr<McpState>& state, const HeaderList& headers, std::string_view body,
                        const boost::asio::any_io_executor& executor);

}  // namespace commands::mcp
