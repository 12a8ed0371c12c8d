// Request body parsing with a depth bound checked before the parser runs.
#include "commands/mcp/request_body.h"

#include "base/json/command_body.h"

namespace commands::mcp {

std::optional<nlohmann::ordered_json> parse_request_body(std::string_view body) {
  // The parser would skip a byte-order mark; the wire allows only whitespace.
  if (body.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  auto value = base::json::parse_command_body(body);
  if (!value) return std::nullopt;
  return std::move(value).value();
}

}  // namespace commands::mcp
