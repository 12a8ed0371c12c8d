/*
 * Puts item entries in reading order and copies single fields out of them. The cell order builds
 * on the baseline sort, which must run first because lines are then found as runs of neighbouring
 * entries. The projections keep length and order, so result k belongs to entry k. Entries only
 * point at items, and those pointers must not be null.
 */
#include "folioscan/tables/row_routines.h"

#include <algorithm>
#include <cmath>

#include "folioscan/common/total_order.h"
#include "folioscan/extractor/item_text_utils.h"

namespace folioscan::tables {

void sort_indexed_items_by_baseline_then_x(std::vector<std::pair<std::size_t, const common::TextItem*>>& entries) {
  // NaN compares equal on both keys, which common::stable_sort tolerates.
  common::stable_sort(entries, [](const auto& a, const auto& b) {
    const float ka = extractor::line_key(*a.second), kb = extractor::line_key(*b.second);
    if (kb < ka) return true;
    if (ka < kb) return false;
    return a.second->x < b.second->x;
  });
}

void sort_cell_entries_by_line(std::vector<std::pair<std::size_t, const common::TextItem*>>& entries) {
  sort_indexed_items_by_baseline_then_x(entries);
  // A script's key is its base's baseline recomputed from its own position,
  // a hair off the base's: keys this close are one line, read by x.
  constexpr float kSameLineShare = 0.3f;
  std::size_t start = 0;
  while (start < entries.size()) {
    const common::TextItem& first = *entries[start].second;
    const float top = extractor::line_key(first);
    std::size_t end = start + 1;
    while (end < entries.size()) {
      const common::TextItem& it = *entries[end].second;
      // At font size 10 the reach is 3: keys 100 and 98 share a line, while 96.5 starts another,
      // being measured from the line's first entry. The floor of 1 keeps some reach when sizes are
      // zero or NaN.
      const float reach = kSameLineShare * std::fmax(std::fmax(first.font_size, it.font_size), 1.0f);
      // Written as a negation so that a NaN distance ends the line.
      if (!(top - extractor::line_key(it) <= reach)) break;
      ++end;
    }
    if (end - start > 1)
      std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(start), entries.begin() + static_cast<std::ptrdiff_t>(end),
                       [](const auto& a, const auto& b) { return common::total_less(a.second->x, b.second->x); });
    // `end` is at least one past `start`, so the loop always advances.
    start = end;
  }
}

std::vector<float> pair_item_xs(const std::vector<std::pair<std::size_t, const common::TextItem*>>& entries) {
  std::vector<float> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(e.second->x);
  return out;
}

std::vector<float> item_y_values(const std::vector<const common::TextItem*>& items) {
  std::vector<float> out;
  out.reserve(items.size());
  for (const auto* it : items) out.push_back(it->y);
  return out;
}

std::vector<const common::TextItem*> entry_items(const std::vector<std::pair<float, const common::TextItem*>>& entries) {
  std::vector<const common::TextItem*> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(e.second);
  return out;
}

}  // namespace folioscan::tables
