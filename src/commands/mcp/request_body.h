// Parsing of a request body: one JSON value, UTF-8, whitespace around it only, and
// nesting bounded so a hostile body cannot make the reader or the answer deep.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace commands::mcp {

// None when the body is not one well-formed JSON value within the nesting limit of
// base/json/command_body.h.
std::optional<nlohmann::ordered_json> parse_request_body(std::string_view body);

}  // namespace commands::mcp
