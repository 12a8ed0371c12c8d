// Success and error envelopes, compact and in member order.
#include "commands/mcp/rpc_envelope.h"

namespace commands::mcp {

using nlohmann::ordered_json;

namespace {

// An indent of -1 keeps the text on one line, and non-ASCII characters stay as UTF-8 instead of
// becoming escapes.
std::string compact(const ordered_json& value) {
  // Replacing bad UTF-8 keeps a tool's odd text from turning into an exception.
  return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace

// Members can only be set on an object, so a result of another type goes into the envelope
// unchanged. In an object, a `resultType` or `_meta` that is already there is overwritten.
HttpAnswer rpc_result(const ordered_json& id, ordered_json result) {
  if (result.is_object()) {
    result["resultType"] = "complete";
    ordered_json info = ordered_json::object();
    info["name"] = kServerName;
    info["title"] = kServerTitle;
    info["version"] = kServerVersion;
    ordered_json meta = ordered_json::object();
    meta["io.modelcontextprotocol/serverInfo"] = std::move(info);
    result["_meta"] = std::move(meta);
  }
  ordered_json envelope = ordered_json::object();
  envelope["jsonrpc"] = "2.0";
  envelope["id"] = id;
  envelope["result"] = std::move(result);
  return HttpAnswer{200, compact(envelope), true, false};
}

// `data` appears only when given, so leaving it out differs from passing a JSON null. The status
// follows from the code alone: -32601 gives 404, while -32602 gives 400.
HttpAnswer rpc_error(const ordered_json& id, std::int32_t code, std::string message,
                     std::optional<ordered_json> data) {
  ordered_json error = ordered_json::object();
  error["code"] = code;
  error["message"] = std::move(message);
  if (data) error["data"] = std::move(*data);
  ordered_json envelope = ordered_json::object();
  envelope["jsonrpc"] = "2.0";
  envelope["id"] = id;
  envelope["error"] = std::move(error);
  return HttpAnswer{code == kMethodNotFound ? 404u : 400u, compact(envelope), true, false};
}

}  // namespace commands::mcp
