// The orderings the converter's stages sort page rectangles and table entries
// by. Float keys compare under the IEEE total order, so a NaN never breaks the
// sort; every sort is stable.
#pragma once

#include <utility>
#include <vector>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/text_item.h"

namespace folioscan::extractor {

// Page, then x, y, width and height on the half-point grid (near-equal
// rectangles come out next to each other for duplicate removal).
bool page_rect_before(const PageRect& a, const PageRect& b);
void sort_page_rects(std::vector<PageRect>& rects);

}  // namespace folioscan::extractor

namespace folioscan::tables {

// Heuristic table regions: entries ascending by their item's x.
template <typename Value>
void sort_region_entries_by_x(std::vector<std::pair<Value, const extractor::TextItem*>>& entries) {
  common::stable_sort(entries, [](const auto& a, const auto& b) { return common::total_less(a.second->x, b.second->x); });
}

// The table grid: entries from the top of the page down (y descending).
template <typename Value>
void sort_grid_entries_by_y(std::vector<std::pair<Value, const extractor::TextItem*>>& entries) {
  common::stable_sort(entries,
                      [](const auto& a, const auto& b) { return common::total_greater(a.second->y, b.second->y); });
}

}  // namespace folioscan::tables
