// Unicode white space over UTF-8 text: the White_Space property, trimming and
// splitting into words. Ill-formed bytes are taken as U+FFFD, which is no space, so
// they stay inside words untouched.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text/utf8.h"
#include "base/text/white_space.h"

namespace base::text {

// The scalar value starting at `at` and its length in bytes (1 for an ill-formed byte,
// read as U+FFFD).
inline std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
  auto p = reinterpret_cast<const unsigned char*>(text.data()) + at;
  auto end = reinterpret_cast<const unsigned char*>(text.data()) + text.size();
  if (*p < 0x80) return {*p, 1};
  int len = utf8_sequence_length(p, end);
  if (len <= 0) return {0xFFFD, 1};
  char32_t cp = len == 2 ? (p[0] & 0x1F) : len == 3 ? (p[0] & 0x0F) : (p[0] & 0x07);
  for (int i = 1; i < len; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  return {cp, static_cast<std::size_t>(len)};
}

// The start is found from the front and the end from the back: an ASCII byte
// is always a character of its own, so only text that ends in a non-ASCII
// byte is decoded through to its end.
inline std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto [cp, len] = decode_at(text, begin);
    if (!is_white_space(cp)) break;
    begin += len;
  }
  if (begin == text.size()) return text.substr(0, 0);
  std::size_t end = text.size();
  while (end > begin) {
    const auto last = static_cast<unsigned char>(text[end - 1]);
    if (last >= 0x80) {
      // No sequence crosses `end`: the bytes past it are ASCII.
      std::size_t kept_end = begin;
      for (std::size_t i = begin; i < end;) {
        auto [cp, len] = decode_at(text, i);
        if (!is_white_space(cp)) kept_end = i + len;
        i += len;
      }
      return text.substr(begin, kept_end - begin);
    }
    if (!is_white_space(last)) break;
    --end;
  }
  return text.substr(begin, end - begin);
}

// The runs of characters between white space; empty words are not returned.
inline std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < text.size();) {
    auto [cp, len] = decode_at(text, i);
    if (is_white_space(cp)) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += len;
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

}  // namespace base::text
