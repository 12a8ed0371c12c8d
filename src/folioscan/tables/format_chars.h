// Character scans shared by the table renderer's files: ASCII digits and the
// first character of a text that a class admits.
#pragma once

#include <algorithm>
#include <string_view>

#include "base/text/unicode_space.h"

namespace folioscan::tables::format {

inline bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

// True for the empty text.
inline bool all_ascii_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return ascii_digit(static_cast<unsigned char>(c)); });
}

// The first character of the text that `pick` admits, or 0.
template <typename Pick>
char32_t first_char_where(std::string_view text, Pick pick) {
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, len] = base::text::decode_at(text, i);
    if (pick(c)) return c;
    i += len;
  }
  return 0;
}

}  // namespace folioscan::tables::format
