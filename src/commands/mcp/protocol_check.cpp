// Protocol checks of one tool-server request.
#include "commands/mcp/protocol_check.h"

#include <cstddef>
#include <vector>

#include <fmt/format.h>

#include "base/text/base64.h"
#include "base/text/utf8.h"
#include "commands/mcp/rpc_envelope.h"

namespace commands::mcp {
namespace {

using nlohmann::ordered_json;

// Checks one request's body metadata and then the headers that must agree with it. check_protocol
// stops at the first failure and returns it as a ready error, so the order of its steps decides
// which error a client sees. The member lookups yield null for anything absent or not inside an
// object, which lets a malformed body end as an ordinary missing-field error. Header values pass
// through header_text first, and the name header may also arrive wrapped in base64.
constexpr std::string_view kVersionKey = "io.modelcontextprotocol/protocolVersion";
constexpr std::string_view kCapabilitiesKey = "io.modelcontextprotocol/clientCapabilities";
constexpr std::string_view kBase64Prefix = "=?base64?";
constexpr std::string_view kBase64Suffix = "?=";

bool visible_ascii_or_tab(std::string_view text) {
  for (unsigned char c : text) {
    if (!(c == '\t' || (c >= 0x20 && c <= 0x7e))) return false;
  }
  return true;
}

ProtocolError missing_meta(std::string_view field) {
  return {kInvalidParams, fmt::format("Missing required _meta field {}", field), std::nullopt};
}

ProtocolError missing_header(std::string_view header) {
  return {kHeaderMismatch, fmt::format("Header mismatch: missing required {} header", header), std::nullopt};
}

// The pointer refers into `object` and is good only as long as that lives. A member whose value is
// JSON null still gives a non-null pointer.
const ordered_json* member(const ordered_json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The body member that `Mcp-Name` repeats, for the methods that have one.
std::optional<std::string_view> named_member(std::string_view method) {
  if (method == "tools/call" || method == "prompts/get") return "name";
  if (method == "resources/read") return "uri";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> header_text(const HeaderList& headers, std::string_view name) {
  auto value = headers.first(name);
  // A header with an unfit byte is reported like an absent one, so check_protocol calls it
  // missing. Names outside ASCII therefore have to arrive in the base64 form.
  if (!value || !visible_ascii_or_tab(*value)) return std::nullopt;
  return std::string(*value);
}

std::string decode_header_value(std::string_view text) {
  // The prefix has 9 characters and the suffix 2, so a wrapped value needs at least 11.
  // "=?base64?=" has 10 and passes both affix tests by sharing its last "?"; without the size test
  // the length below would wrap around.
  if (text.size() <= kBase64Prefix.size() + 1 || !text.starts_with(kBase64Prefix) ||
      !text.ends_with(kBase64Suffix)) {
    return std::string(text);
  }
  // "=?base64?aGk=?=" has 15 characters: 15 - 9 - 2 leaves the 4 of "aGk=", which decode to "hi".
  std::string_view encoded = text.substr(kBase64Prefix.size(), text.size() - kBase64Prefix.size() - kBase64Suffix.size());
  auto decoded = base::text::decode_base64_strict(encoded);
  if (!decoded || !base::text::is_valid_utf8(*decoded)) return std::string(text);
  return std::move(*decoded);
}

ProtocolError header_mismatch(std::string_view header, std::string_view header_value,
                              std::string_view body_value) {
  return {kHeaderMismatch,
          fmt::format("Header mismatch: {} header value '{}' does not match body value '{}'", header,
                      header_value, body_value),
          std::nullopt};
}

std::optional<ProtocolError> check_protocol(const ordered_json& body, std::string_view method,
                                            const HeaderList& headers) {
  const ordered_json* params = member(body, "params");
  const ordered_json* meta = params ? member(*params, "_meta") : nullptr;
  const ordered_json* version = meta ? member(*meta, kVersionKey) : nullptr;
  if (!version) return missing_meta(kVersionKey);
  // The type test must come first, as get_ref throws on a value that is not a string.
  if (!version->is_string() || version->get_ref<const std::string&>() != kProtocolVersion) {
    ordered_json data = ordered_json::object();
    data["supported"] = ordered_json::array({kProtocolVersion});
    // Echoes the value as the client sent it, whatever its JSON type.
    data["requested"] = *version;
    return ProtocolError{kUnsupportedVersion, "Unsupported protocol version", std::move(data)};
  }
  // `meta` and `params` are non-null from here on, because `version` was found through them. An
  // empty capabilities object passes; any other JSON type is reported as missing.
  const ordered_json* capabilities = member(*meta, kCapabilitiesKey);
  if (!capabilities || !capabilities->is_object()) return missing_meta(kCapabilitiesKey);

  auto version_header = header_text(headers, "mcp-protocol-version");
  if (!version_header) return missing_header("MCP-Protocol-Version");
  if (*version_header != kProtocolVersion) {
    return header_mismatch("MCP-Protocol-Version", *version_header, kProtocolVersion);
  }
  auto method_header = header_text(headers, "mcp-method");
  if (!method_header) return missing_header("Mcp-Method");
  if (*method_header != method) return header_mismatch("Mcp-Method", *method_header, method);

  auto key = named_member(method);
  // For the remaining methods an Mcp-Name header is not looked at.
  if (!key) return std::nullopt;
  auto name_header = header_text(headers, "mcp-name");
  if (!name_header) return missing_header("Mcp-Name");
  const ordered_json* named = member(*params, *key);
  // A missing or non-string member is compared as the text "null", which is also what the mismatch
  // message then shows.
  std::string body_value = named && named->is_string() ? named->get<std::string>() : "null";
  // The comparison uses the unwrapped value, while the error quotes the header as it was received.
  if (decode_header_value(*name_header) == body_value) return std::nullopt;
  return header_mismatch("Mcp-Name", *name_header, body_value);
}

}  // namespace commands::mcp
