// The orderings of the borderless detector that no other stage shares. The
// shared ones live with their other users: spans by start
// (common::order_pairs_by_first), keyed pairs by key (common::sort_f32_keyed_asc),
// keyed rows either way (tables::order_rows_by_key, order_rows_by_key_descending)
// and region entries by x (tables::sort_region_entries_by_x).
//
// All are stable. The partial x order treats a NaN as equal to everything, so
// it is no strict weak order: only common::stable_sort, which tolerates that,
// ever runs it.
#pragma once

#include <vector>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/tables/detect_heuristic/heuristic_types.h"

namespace folioscan::tables::detect_heuristic {

// Item y ascending, total order.
inline void sort_item_refs_by_y(std::vector<const common::TextItem*>& items) {
  common::stable_sort(items, [](const common::TextItem* a, const common::TextItem* b) { return common::total_less(a->y, b->y); });
}

// Item x ascending, total order.
inline void sort_item_refs_by_x(std::vector<const common::TextItem*>& items) {
  common::stable_sort(items, [](const common::TextItem* a, const common::TextItem* b) { return common::total_less(a->x, b->x); });
}

// Item x ascending as plain floats: a NaN x is before nothing and nothing is
// before it, so it keeps its place relative to its neighbours' order.
inline void sort_pairs_by_item_x_partial(std::vector<IndexedItem>& pairs) {
  common::stable_sort(pairs, [](const IndexedItem& a, const IndexedItem& b) { return a.second->x < b.second->x; });
}

}  // namespace folioscan::tables::detect_heuristic
