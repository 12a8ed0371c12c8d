// The header filter of the provider proxy.
#include "commands/ai/header_filter.h"

#include <algorithm>
#include <cctype>

#include "base/text/ascii.h"

namespace commands::ai {

using base::text::ascii_lower;

namespace {

bool token_char(unsigned char c) {
  static constexpr std::string_view kSpecials = "!#$%&'*+-.^_`|~";
  return std::isalnum(c) || kSpecials.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

bool is_http_token(std::string_view text) {
  // all_of is true for an empty range, so the empty name needs its own test.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return token_char(c); });
}

// The explicit length 3 keeps the NUL in the search set; a view made from the bare literal would
// end before it.
bool is_header_value(std::string_view value) { return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

base::Result<std::vector<std::string>, std::string> forwarded_header_lines(
    const std::map<std::string, std::string>& headers) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : headers) {
    const std::string lowered = ascii_lower(name);
    // Tested before the checks below, so a dropped header with a malformed value is skipped rather
    // than failing the request.
    if (std::find(kDroppedHeaders.begin(), kDroppedHeaders.end(), lowered) != kDroppedHeaders.end()) continue;
    if (!is_http_token(name)) return base::Err("builder error: invalid header name: " + name);
    if (!is_header_value(value)) return base::Err("builder error: invalid header value of " + name);
    // libcurl takes "Name:" with nothing after it as an order to leave that header out, hence the
    // semicolon: "X-Tag" with an empty value becomes "X-Tag;".
    lines.push_back(value.empty() ? name + ";" : name + ": " + value);
  }
  return lines;
}

}  // namespace commands::ai
