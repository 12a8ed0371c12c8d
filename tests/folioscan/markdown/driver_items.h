// Built items, lines and tables for the page driver's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folioscan/extractor/test_items.h"
#include "folioscan/layout/text_line.h"
#include "folioscan/tables/detected_table.h"

namespace folioscan::testing {

using common::TextItem;
using layout::TextLine;

// An item 5 wide per character, sized 10, on the given page.
inline TextItem text_at(std::string text, float x, float y, std::uint32_t page = 1) {
  const float w = 5.0f * static_cast<float>(text.size());
  TextItem it = test_item(std::move(text), x, y, w, 10);
  it.page = page;
  return it;
}

inline TextLine line_at(float y, std::uint32_t page, std::string text = "x") {
  TextLine l;
  l.y = y;
  l.page = page;
  l.items.push_back(text_at(std::move(text), 0, y, page));
  return l;
}

// A table of the given cells with C column and R row positions.
inline common::DetectedTable table_of(std::vector<std::vector<std::string>> cells, std::size_t columns,
                                      std::size_t rows) {
  std::vector<float> c, r;
  for (std::size_t i = 0; i < columns; ++i) c.push_back(100.0f * static_cast<float>(i));
  for (std::size_t i = 0; i < rows; ++i) r.push_back(700.0f - 12.0f * static_cast<float>(i));
  return tables::new_detected_table(std::move(c), std::move(r), std::move(cells), {});
}

}  // namespace folioscan::testing
