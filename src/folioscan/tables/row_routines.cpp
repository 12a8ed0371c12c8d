#include "folioscan/tables/row_routines.h"

namespace folioscan::tables {

std::vector<float> item_y_values(const std::vector<const extractor::TextItem*>& items) {
  std::vector<float> out;
  out.reserve(items.size());
  for (const auto* it : items) out.push_back(it->y);
  return out;
}

std::vector<const extractor::TextItem*> entry_items(const std::vector<std::pair<float, const extractor::TextItem*>>& entries) {
  std::vector<const extractor::TextItem*> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(e.second);
  return out;
}

}  // namespace folioscan::tables
