#include "folioscan/tables/row_routines.h"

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
