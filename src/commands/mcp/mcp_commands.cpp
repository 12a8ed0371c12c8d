// mcp_start, mcp_stop and mcp_resolve.
#include "commands/mcp/mcp_commands.h"

#include <fmt/format.h>

#include "commands/mcp/local_server.h"
#include "commands/mcp/mcp_log.h"
#include "commands/mcp/session_token.h"
#include "commands/mcp/tool_call.h"

namespace commands::mcp {

using nlohmann::ordered_json;

// Agent programs take this as "no timeout of their own"; the server's per-tool
// timeouts are what bound a call.
inline constexpr std::int64_t kClientTimeout = 2147483647;

// The configuration stays a JSON string inside this object, so a receiver gets text it can pass on
// unchanged.
ordered_json McpStartResult::to_json() const {
  ordered_json out = ordered_json::object();
  out["url"] = url;
  out["config"] = config;
  out["token"] = token;
  return out;
}

// Builds the object from the inside out, moving each finished part into its parent. The result has
// the form
// {"mcpServers":{name:{"type":"http","url":...,"timeout":2147483647,"headers":{"Authorization":"Bearer
// <token>"}}}}, with the keys in the order they are set here.
std::string client_config_text(const std::string& url, const std::string& token) {
  ordered_json headers = ordered_json::object();
  headers["Authorization"] = fmt::format("Bearer {}", token);
  ordered_json server = ordered_json::object();
  server["type"] = "http";
  server["url"] = url;
  server["timeout"] = kClientTimeout;
  server["headers"] = std::move(headers);
  ordered_json servers = ordered_json::object();
  servers["vantrelo"] = std::move(server);
  ordered_json config = ordered_json::object();
  config["mcpServers"] = std::move(servers);
  return config.dump();
}

// The session goes in before the listener is looked at, so by the time the caller receives the
// token, requests carrying it can already be matched. Later starts reuse the recorded port and
// differ only in their token.
base::Result<McpStartResult, std::string> mcp_start(const std::shared_ptr<McpState>& state,
                                                    boost::asio::io_context& io, std::vector<ToolDescriptor> tools,
                                                    std::optional<std::string> instructions,
                                                    std::shared_ptr<CallSink> on_call) {
  std::string token = new_session_token();
  state->insert_session(token, McpSession{std::move(tools), std::move(instructions), std::move(on_call)});

  // Held until return, because `port` refers to the guarded field and is read again for the URL.
  // Inside this scope use port(lock): the overload without arguments locks the same non-recursive
  // mutex.
  auto lock = state->lock_port();
  auto& port = state->port(lock);
  if (!port) {
    // The port setting is read only when a bind is needed, so a later configure() does not move a
    // running listener. On failure `port` stays empty and the next mcp_start tries again.
    auto bound = start_local_server(io, state, state->settings().listen_port);
    if (!bound.ok()) {
      // The token was never handed out, so nobody could use this session.
      state->remove_session(token);
      const auto& failure = bound.error();
      if (failure.step == ListenError::Step::Bind) {
        return base::Err(fmt::format("could not bind local mcp server: {}", failure.message));
      }
      return base::Err(fmt::format("could not read local mcp port: {}", failure.message));
    }
    log_info(fmt::format("[mcp] local server listening port={}", bound.value()));
    // Records the port actually bound, which differs from the setting when that is 0.
    port = bound.value();
  }
  log_info(fmt::format("[mcp] sessions={}", state->session_count()));
  std::string url = fmt::format("http://127.0.0.1:{}/mcp", *port);
  std::string config = client_config_text(url, token);
  return McpStartResult{std::move(url), std::move(config), std::move(token)};
}

// The session must go first and the sweep second; insert_pending relies on this order to refuse
// calls that arrive in between.
void mcp_stop(McpState& state, const std::string& token) {
  if (!state.remove_session(token)) return;
  // The calls are already out of the map here, so the replies are sent without the pending lock.
  for (auto& call : state.take_pending_of_session(token)) {
    std::move(call.reply).send(ToolReply{ToolReply::Error{std::string(kCancelledText)}});
  }
  log_info(fmt::format("[mcp] session closed, remaining={}", state.session_count()));
}

void mcp_resolve(McpState& state, const std::string& id, std::optional<ordered_json> value,
                 std::optional<ordered_json> content, std::optional<ordered_json> structured,
                 std::optional<std::string> error) {
  // Taking the entry decides who answers. If mcp_stop or another taker got it first, this result
  // is dropped.
  auto call = state.take_pending(id);
  if (!call) return;
  ToolReply reply;
  // An error wins over content, and content over a plain value; `structured` counts only together
  // with content. With nothing given, the call is answered with a JSON null.
  if (error) {
    reply.reply = ToolReply::Error{std::move(*error)};
  } else if (!content) {
    reply.reply = ToolReply::Value{value ? std::move(*value) : ordered_json(nullptr)};
  } else {
    reply.reply = ToolReply::Content{std::move(*content), std::move(structured)};
  }
  std::move(call->reply).send(std::move(reply));
}

}  // namespace commands::mcp
