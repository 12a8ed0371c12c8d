/*
 * Runs the heuristic table detector on one page's items, after deriving from those items the font
 * size and text width that it takes.
 */
#include "folioscan/tables/whole_page_heuristic.h"

#include <algorithm>

#include "folioscan/common/float_orderings.h"
#include "folioscan/tables/detect_heuristic/heuristic_tables.h"

namespace folioscan::tables {
namespace {

// The least text width handed to the detector (a page of one narrow item).
constexpr float kMinTextWidth = 1.0f;

}  // namespace

std::vector<DetectedTable> heuristic_tables_on_page(const std::vector<extractor::TextItem>& items) {
  if (items.empty()) return {};
  std::vector<float> sizes;
  sizes.reserve(items.size());
  float lo = items.front().x, hi = items.front().x + items.front().width;
  for (const auto& it : items) {
    sizes.push_back(it.font_size);
    lo = std::min(lo, it.x);
    hi = std::max(hi, it.x + it.width);
  }
  // The middle index is a median only once the sizes are sorted: 8, 10, 12, 14 has index 2, so 12
  // is passed on.
  common::sort_f32_asc(sizes);
  return detect_heuristic::detect_heuristic_tables(items, sizes[sizes.size() / 2], false,
                                                   std::max(kMinTextWidth, hi - lo));
}

}  // namespace folioscan::tables
