// The per-request protocol checks of the stateless MCP revision: the revision and
// capabilities in `params._meta`, and the headers that repeat the method and name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/mcp/http_answer.h"

namespace commands::mcp {

struct ProtocolError {
  std::int32_t code = 0;
  std::string message;
  std::optional<nlohmann::ordered_json> data;
};

// The first value of a header (name in lowercase) when every byte is visible ASCII
// or tab; none otherwise.
std::optional<std::string> header_text(const HeaderList& headers, std::string_view name);
// Unwraps "=?base64?...?=" when it holds strict base64 of valid UTF-8; else unchanged.
std::string decode_header_value(std::string_view text);
ProtocolError header_mismatch(std::string_view header, std::string_view header_value,
                              std::string_view body_value);
// None when the request passes.
std::optional<ProtocolError> check_protocol(const nlohmann::ordered_json& body, std::string_view method,
                                            const HeaderList& headers);

}  // namespace commands::mcp
