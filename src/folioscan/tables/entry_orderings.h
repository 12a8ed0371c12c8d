// The orderings of table entries (an item with a payload): by x for the
// heuristic regions, from the top down for the grid. Float keys compare under
// the IEEE total order, so a NaN never breaks the sort; every sort is stable.
#pragma once

#include <utility>
#include <vector>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/text_item.h"
#include "folioscan/common/total_order.h"

namespace folioscan::tables {

// Heuristic table regions: entries ascending by their item's x.
template <typename Value>
void sort_region_entries_by_x(std::vector<std::pair<Value, const common::TextItem*>>& entries) {
  common::stable_sort(entries, [](const auto& a, const auto& b) { return common::total_less(a.second->x, b.second->x); });
}

// The table grid: entries from the top of the page down (y descending).
template <typename Value>
void sort_grid_entries_by_y(std::vector<std::pair<Value, const common::TextItem*>>& entries) {
  common::stable_sort(entries,
                      [](const auto& a, const auto& b) { return common::total_greater(a.second->y, b.second->y); });
}

}  // namespace folioscan::tables
