// A text item for the routine tests: page 1, a measured width, and a height
// equal to its font size.
#pragma once

#include <string>
#include <utility>

#include "folioscan/common/text_item.h"

namespace folioscan::testing {

inline common::TextItem test_item(std::string text, float x, float y, float width = 10, float font_size = 10) {
  common::TextItem it;
  it.text = std::move(text);
  it.x = x;
  it.y = y;
  it.width = width;
  it.height = font_size;
  it.font_size = font_size;
  it.page = 1;
  it.measured_width = true;
  return it;
}

}  // namespace folioscan::testing
