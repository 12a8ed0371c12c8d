// Pages built from text items and line segments for the ruling-line tests.
#pragma once

#include <string>
#include <vector>

#include "folioscan/tables/detect_lines/detect_lines.h"

namespace folioscan::tables::detect_lines::testing {

// Collects the items and lines of a single page; everything added is stamped page 1, the page
// detect() asks for.
struct LinePage {
  std::vector<common::TextItem> items;
  std::vector<common::PageLine> lines;

  void text(float x, float y, std::string s, float width = 0) {
    common::TextItem it;
    it.text = std::move(s);
    it.x = x;
    it.y = y;
    // Without a positive width, 5 points a character are assumed, so "v00" is 15 wide. The length
    // is read from it.text because s has been moved from.
    it.width = width > 0 ? width : 5.0f * static_cast<float>(it.text.size());
    it.height = 10;
    it.font_size = 10;
    it.page = 1;
    items.push_back(std::move(it));
  }
  void hline(float x0, float x1, float y) { lines.push_back({x0, y, x1, y, 1}); }
  void vline(float x, float y0, float y1) { lines.push_back({x, y0, x, y1, 1}); }
  std::vector<common::DetectedTable> detect() const { return detect_line_tables(items, lines, 1, true, true); }
};

}  // namespace folioscan::tables::detect_lines::testing
