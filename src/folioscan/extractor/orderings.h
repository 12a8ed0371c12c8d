// The ordering the extractor sorts page rectangles by. Float keys compare under the IEEE total order, so a NaN never breaks the
// sort; every sort is stable.
#pragma once

#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::extractor {

// Page, then x, y, width and height on the half-point grid (near-equal
// rectangles come out next to each other for duplicate removal).
bool page_rect_before(const common::PageRect& a, const common::PageRect& b);
void sort_page_rects(std::vector<common::PageRect>& rects);

}  // namespace folioscan::extractor
