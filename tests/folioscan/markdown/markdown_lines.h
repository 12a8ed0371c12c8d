// Built lines for the Markdown stage tests: one item per line unless a test
// needs more, 5 units of width per character.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "folioscan/extractor/test_items.h"
#include "folioscan/layout/text_line.h"

namespace folioscan::testing {

struct ItemSpec {
  std::string text;
  float x = 72;
  float size = 10;
  bool bold = false;
  std::string font = "Times-Roman";
};

inline common::TextItem spec_item(const ItemSpec& s, float y, std::uint32_t page) {
  common::TextItem it = test_item(s.text, s.x, y, 5.0f * static_cast<float>(s.text.size()), s.size);
  it.bold = s.bold;
  it.font = s.font;
  it.page = page;
  return it;
}

inline layout::TextLine make_line(const std::vector<ItemSpec>& items, float y, std::uint32_t page = 1) {
  layout::TextLine line;
  for (const auto& s : items) line.items.push_back(spec_item(s, y, page));
  line.y = y;
  line.page = page;
  line.word_gap_ratio = 0.1f;
  return line;
}

inline layout::TextLine text_line(std::string text, float y, std::uint32_t page = 1, float size = 10,
                                             float x = 72) {
  return make_line({ItemSpec{std::move(text), x, size}}, y, page);
}

}  // namespace folioscan::testing
