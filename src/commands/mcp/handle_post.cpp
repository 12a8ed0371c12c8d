// The JSON-RPC methods of the tool server and their refusals.
#include "commands/mcp/handle_post.h"

#include <array>

#include <fmt/format.h>

#include "commands/mcp/mcp_log.h"
#include "commands/mcp/protocol_check.h"
#include "commands/mcp/request_body.h"
#include "commands/mcp/rpc_envelope.h"

namespace commands::mcp {
namespace {

using nlohmann::ordered_json;

constexpr std::string_view kBearerPrefix = "Bearer ";
constexpr std::string_view kNotificationPrefix = "notifications/";
// The one notification read: a client that stops waiting for a request (its time ran
// out, or it was aborted).
constexpr std::string_view kCancelledNotification = "notifications/cancelled";
// Methods of the older, stateful revisions that this server answers as unknown with
// a pointer to the one revision it speaks.
constexpr std::array<std::string_view, 5> kStatefulMethods = {
    "initialize", "ping", "logging/setLevel", "resources/subscribe", "resources/unsubscribe"};

// A token whose session is no longer found gets an empty tools array, not an error, so the result
// has the same shape either way.
HttpAnswer tools_list(const McpState& state, const std::string& token, const ordered_json& id) {
  auto session = state.find_session(token);
  ordered_json result = ordered_json::object();
  result["tools"] = session ? tool_list_to_value(session->tools) : ordered_json::array();
  result["ttlMs"] = kToolListTtlMs;
  result["cacheScope"] = kCacheScope;
  return rpc_result(id, std::move(result));
}

HttpAnswer server_discover(const McpState& state, const std::string& token, const ordered_json& id) {
  ordered_json capabilities = ordered_json::object();
  // Assigned an explicit empty object because a default-constructed json value would be written as
  // null.
  capabilities["tools"] = ordered_json::object();
  ordered_json result = ordered_json::object();
  result["supportedVersions"] = ordered_json::array({kProtocolVersion});
  result["capabilities"] = std::move(capabilities);
  result["ttlMs"] = kDiscoverTtlMs;
  result["cacheScope"] = kCacheScope;
  auto session = state.find_session(token);
  // The key is left out altogether when there is no session or it has no instructions.
  if (session && session->instructions) result["instructions"] = *session->instructions;
  return rpc_result(id, std::move(result));
}

// A notification has no response; 202 says it was taken, whether or not the request it
// names still waits (an answer may have crossed it).
HttpAnswer cancelled(McpState& state, const std::string& token, const ordered_json& request) {
  // Absent or non-object params, or params without a requestId, cancel nothing, and the answer is
  // still 202.
  const auto* params = request.contains("params") ? &request["params"] : nullptr;
  if (params && params->is_object()) {
    if (auto it = params->find("requestId"); it != params->end()) (void)cancel_requested_call(state, token, *it);
  }
  return HttpAnswer{202, {}, false, false};
}

// Accepts only the exact-case prefix "Bearer " and a value made wholly of tabs and the bytes 0x20
// to 0x7e; one control or non-ASCII byte refuses the whole header before any token is compared.
bool bearer_header_usable(std::string_view value) {
  if (value.size() <= 6 || !value.starts_with(kBearerPrefix)) return false;
  for (unsigned char c : value) {
    if (!(c == '\t' || (c >= 0x20 && c <= 0x7e))) return false;
  }
  return true;
}

}  // namespace

// Gives nullopt both for an unusable header and for a token match_token does not know, so callers
// answer the two alike. The connection code calls it on the head alone, and handle_post calls it
// again once the body is read.
std::optional<std::string> bearer_session_token(const McpState& state, const HeaderList& headers) {
  auto value = headers.first("authorization");
  if (!value || !bearer_header_usable(*value)) return std::nullopt;
  return state.match_token(value->substr(kBearerPrefix.size()));
}

// The order of checks decides which refusal a client sees: token, JSON syntax, notifications,
// stateful methods, protocol, and only then the method itself. Only tools/call can yield a
// forwarded call; the other paths answer at once.
PostOutcome handle_post(const std::shared_ptr<McpState>& state, const HeaderList& headers, std::string_view body,
                        const boost::asio::any_io_executor& executor) {
  auto token = bearer_session_token(*state, headers);
  if (!token) return unauthorized();

  auto parsed = parse_request_body(body);
  if (!parsed) return rpc_error(nullptr, kParseError, "malformed json");
  const ordered_json& request = *parsed;

  // Stays null when the body is not an object or has no id, and the refusals below echo it as it
  // is.
  ordered_json id = nullptr;
  std::string method;
  if (request.is_object()) {
    if (auto it = request.find("id"); it != request.end()) id = *it;
    // A missing or non-string method leaves the name empty, which matches no method below.
    if (auto it = request.find("method"); it != request.end() && it->is_string()) method = it->get<std::string>();
  }

  // Must come before the prefix test, which this name would also match and be refused by.
  if (method == kCancelledNotification) return cancelled(*state, *token, request);
  if (method.starts_with(kNotificationPrefix)) {
    return rpc_error(id, kInvalidParams, fmt::format("Notifications are not supported: {}", method));
  }
  // Tested before check_protocol, so that a client of an older revision is told which version is
  // spoken here and not refused for its protocol fields.
  for (auto stateful : kStatefulMethods) {
    if (method == stateful) {
      return rpc_error(id, kMethodNotFound,
                       fmt::format("Unknown method: {}. This server supports MCP {} only.", method, kProtocolVersion));
    }
  }
  if (auto refused = check_protocol(request, method, headers)) {
    log_info(fmt::format("[mcp] rejected method={} code={}", method, refused->code));
    return rpc_error(id, refused->code, std::move(refused->message), std::move(refused->data));
  }

  if (method == "tools/list") return tools_list(*state, *token, id);
  if (method == "server/discover") return server_discover(*state, *token, id);
  // The result of find is dereferenced untested, so params must be present by this point. The
  // shared_ptr itself is passed here, while the other methods take a plain reference.
  if (method == "tools/call") return begin_tool_call(state, *token, id, *request.find("params"), executor);
  return rpc_error(id, kMethodNotFound, fmt::format("unknown method: {}", method));
}

}  // namespace commands::mcp
