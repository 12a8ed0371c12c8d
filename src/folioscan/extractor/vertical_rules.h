// The vertical rules drawn on a page (thin filled rectangles and stroked
// lines): text never runs on across one. A table's column rule between two
// cells set close together parts their texts, as a reader sees them.
#pragma once

#include <cstdint>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::extractor {

class VerticalRules {
 public:
  VerticalRules() = default;
  VerticalRules(const std::vector<common::PageRect>& rects, const std::vector<common::PageLine>& lines);

  // Whether a rule of `page` lies between x0 and x1 (give or take a hair)
  // and runs through height y.
  bool between(std::uint32_t page, float x0, float x1, float y) const;
  bool empty() const { return rules_.empty(); }

 private:
  struct Rule {
    float x, y0, y1;
    std::uint32_t page;
  };
  std::vector<Rule> rules_;  // by x
};

}  // namespace folioscan::extractor
