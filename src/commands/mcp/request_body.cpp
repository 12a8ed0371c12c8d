// Request body parsing with a depth bound checked before the parser runs.
#include "commands/mcp/request_body.h"

namespace commands::mcp {
namespace {

// Measures bracket depth outside strings. The scan does not validate; it only has to
// be right for bodies the parser would accept, and stop early on deep ones.
bool within_depth(std::string_view body) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : body) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

}  // namespace

std::optional<nlohmann::ordered_json> parse_request_body(std::string_view body) {
  // The parser would skip a byte-order mark; the wire allows only whitespace.
  if (body.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  if (!within_depth(body)) return std::nullopt;
  try {
    auto value = nlohmann::ordered_json::parse(body.begin(), body.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace commands::mcp
