// ASCII character tests and case folding, for syntax whose rules are ASCII's alone
// (PDF numbers, URL schemes, header names, file suffixes); other bytes pass unchanged.
#pragma once

#include <string>
#include <string_view>

namespace base::text {

constexpr bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

inline std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (auto& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

}  // namespace base::text
