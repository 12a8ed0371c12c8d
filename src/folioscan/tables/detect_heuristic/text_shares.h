// The small text tests and the share the contents and content tests count
// with: ASCII digits, letters (ASCII, or from U+00AA up with the Alphabetic
// property), and a count as a single-precision share of another.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "base/text/ascii.h"
#include "base/text/unicode_space.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::tables::detect_heuristic {

using base::text::is_ascii_digit;
inline bool has_ascii_digit(std::string_view t) {
  return std::any_of(t.begin(), t.end(), [](char c) { return is_ascii_digit(static_cast<unsigned char>(c)); });
}
// Not empty, and nothing but ASCII digits.
inline bool all_ascii_digits(std::string_view t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return is_ascii_digit(static_cast<unsigned char>(c)); });
}
inline bool has_letter(std::string_view t) {
  for (std::size_t at = 0; at < t.size();) {
    const auto [c, len] = base::text::decode_at(t, at);
    if (fonts::text::is_letter(c)) return true;
    at += len;
  }
  return false;
}
inline float share(std::size_t part, std::size_t whole) {
  return static_cast<float>(part) / static_cast<float>(whole);
}

}  // namespace folioscan::tables::detect_heuristic
