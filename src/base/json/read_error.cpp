// Wording of reader errors and of the values they name.
#include "base/json/read_error.h"

#include <fmt/format.h>

namespace base::json {
namespace {

// Long texts are cut in messages, which stay one readable line.
constexpr size_t kMaxQuotedBytes = 120;

}  // namespace

std::string ReadError::to_string() const {
  if (!position) return message;
  return fmt::format("{} at line {} column {}", message, position->line, position->column);
}

std::string describe_text(std::string_view text) {
  std::string out = "string \"";
  size_t shown = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Cut only before a lead byte so the message stays valid UTF-8.
    if (shown >= kMaxQuotedBytes && (c & 0xC0) != 0x80) {
      out += "...";
      break;
    }
    ++shown;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{:04x}", c);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += '"';
  return out;
}

std::string describe_unsigned(uint64_t value) { return fmt::format("integer `{}`", value); }
std::string describe_signed(int64_t value) { return fmt::format("integer `{}`", value); }
std::string describe_float(double value) {
  std::string digits = fmt::format("{}", value);
  // 3.0 stays visibly a float, as the JSON writer prints it.
  if (digits.find_first_of(".eEna") == std::string::npos) digits += ".0";
  return fmt::format("floating point `{}`", digits);
}
std::string describe_boolean(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string type_error_message(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

}  // namespace base::json
