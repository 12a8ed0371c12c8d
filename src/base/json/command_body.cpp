// Depth scan, then nlohmann's parser on a text known to be shallow enough.
#include "base/json/command_body.h"

namespace base::json {

bool within_nesting_limit(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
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
      if (++depth > kMaxNestedLevels) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

Result<nlohmann::ordered_json, std::string> parse_command_body(std::string_view text) {
  if (!within_nesting_limit(text)) return Err(std::string(kNestingLimitText));
  try {
    return nlohmann::ordered_json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    return Err(std::string(e.what()));
  }
}

}  // namespace base::json
