// slugify: a text turned into a file-name piece: ASCII letters and digits stay, every
// other character (a multi-byte one included) becomes one "-". Nothing is merged,
// trimmed or case-folded, so the result has exactly as many characters as the text.
#pragma once

#include <string>
#include <string_view>

#include "base/text/unicode_space.h"

namespace base::text {

inline void slugify_extend(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size();) {
    auto [cp, len] = decode_at(text, i);
    bool keep = (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
    out.push_back(keep ? static_cast<char>(cp) : '-');
    i += len;
  }
}

inline std::string slugify(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  slugify_extend(text, out);
  return out;
}

}  // namespace base::text
