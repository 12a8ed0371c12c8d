// Built items for the layout tests: single items, lines of words and columns
// of such lines, all upright with a measured width of 5 per character.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folioscan/extractor/test_items.h"
#include "folioscan/layout/text_line.h"

namespace folioscan::testing {

using common::TextItem;

inline constexpr float kCharWidth = 5.0f;

inline TextItem word(std::string text, float x, float y, std::uint32_t page = 1, float size = 10) {
  const float w = kCharWidth * static_cast<float>(text.size());
  TextItem it = test_item(std::move(text), x, y, w, size);
  it.page = page;
  return it;
}

// One item per line of text (as extraction merges a line's runs).
inline void add_column(std::vector<TextItem>& out, float x, float top, std::size_t lines, float leading,
                       const std::string& prefix, std::uint32_t page = 1, std::size_t chars = 40) {
  for (std::size_t i = 0; i < lines; ++i) {
    std::string t = prefix + std::to_string(i) + " ";
    while (t.size() < chars) t += "lorem ipsum ";
    t.resize(chars);
    out.push_back(word(t, x, top - leading * static_cast<float>(i), page));
  }
}

inline std::vector<std::string> line_texts(const std::vector<layout::TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    std::string s;
    for (const auto& it : l.items) s += (s.empty() ? "" : "|") + it.text;
    out.push_back(s);
  }
  return out;
}

}  // namespace folioscan::testing
