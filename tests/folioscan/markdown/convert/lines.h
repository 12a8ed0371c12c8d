// Hand-made lines for the conversion tests: items with a measured width of
// half their font size per character, lines of such items on a page.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "folioscan/extractor/test_items.h"
#include "folioscan/layout/text_line.h"

namespace folioscan::testing {

using common::TextItem;
using layout::TextLine;

struct Style {
  float size = 10;
  bool bold = false;
  bool italic = false;
  std::string font = "Times-Roman";
};

inline TextItem item(std::string text, float x, float y, Style s = {}) {
  const float w = 0.5f * s.size * static_cast<float>(text.size());
  TextItem it = test_item(std::move(text), x, y, w, s.size);
  it.bold = s.bold;
  it.italic = s.italic;
  it.font = s.font;
  return it;
}

// Items laid left to right with a gap of half the font size between them.
inline TextLine line(std::uint32_t page, float y, std::initializer_list<std::string> words, Style s = {},
                     float x = 72) {
  TextLine l;
  l.y = y;
  l.page = page;
  l.word_gap_ratio = 0.1f;
  for (const auto& w : words) {
    TextItem it = item(w, x, y, s);
    it.page = page;
    x += it.width + 0.5f * s.size;
    l.items.push_back(std::move(it));
  }
  return l;
}

// One item holding the whole text.
inline TextLine text_line(std::uint32_t page, float y, std::string text, Style s = {}, float x = 72) {
  return line(page, y, {std::move(text)}, std::move(s), x);
}

}  // namespace folioscan::testing
