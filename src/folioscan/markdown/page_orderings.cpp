// The page assembly's orderings and filters.
#include "folioscan/markdown/page_orderings.h"

#include <algorithm>
#include <cmath>

#include "base/text/unicode_space.h"
#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"

namespace folioscan::markdown {
namespace {

// A line whose largest item is more than this times the reference is no
// furniture candidate.
constexpr float kFurnitureSizeFactor = 1.2f;
// Boxes wider than this many median widths are left out of the clustering.
constexpr float kWideRectFactor = 10.0f;

}  // namespace

void order_lines_by_page(std::vector<TextLine>& lines) {
  common::stable_sort(lines, [](const TextLine& a, const TextLine& b) { return a.page < b.page; });
}

void order_lines_by_y_desc(std::vector<TextLine>& lines) {
  // A plain > on floats would make a NaN height equivalent to every number, which breaks the
  // ordering a sort relies on; the total order gives it a fixed place.
  common::stable_sort(lines, [](const TextLine& a, const TextLine& b) { return common::total_greater(a.y, b.y); });
}

void keep_rects_within_width(std::vector<tables::detect_rects::RectBox>& boxes, float median) {
  const float limit = kWideRectFactor * median;
  // Written as a negated <= because `b.width > limit` is false for NaN and would keep such a box.
  // With a median of 12, a width of 120 stays and 121 goes.
  std::erase_if(boxes, [&](const tables::detect_rects::RectBox& b) { return !(b.width <= limit); });
}

std::vector<Band> chart_bands(const std::vector<PageBox>& boxes) {
  std::vector<Band> out;
  out.reserve(boxes.size());
  // A box from 100 to 200 becomes 92 to 208, so two charts up to 16 apart touch once padded and
  // will merge.
  for (const auto& b : boxes) out.push_back({b.y0 - kChartBandPad, b.y1 + kChartBandPad});
  return out;
}

void sort_intervals_by_top_desc(std::vector<VerticalInterval>& intervals) {
  common::stable_sort(intervals, [](const Band& a, const Band& b) { return common::total_greater(a.high, b.high); });
}

std::vector<Band> merge_bands_top_down(std::vector<Band> bands) {
  // With tops descending, a band that misses the last merged one cannot reach an earlier one, so
  // comparing with merged.back() is enough.
  order_bands_top_down(bands);
  std::vector<Band> merged;
  for (const auto& b : bands) {
    if (!merged.empty() && b.high >= merged.back().low) {
      // The minimum matters when a band lies inside the merged one: (150, 200) joining (100, 300)
      // must leave the low at 100.
      merged.back().low = std::fmin(merged.back().low, b.low);
      merged.back().high = std::fmax(merged.back().high, b.high);
    } else {
      merged.push_back(b);
    }
  }
  return merged;
}

bool lines_exceed_font_size(const std::vector<std::size_t>& indices, const std::vector<TextLine>& lines,
                            float reference) {
  // Indices are used unchecked, so each must be below lines.size().
  for (std::size_t i : indices)
    for (const auto& it : lines[i].items)
      if (it.font_size > kFurnitureSizeFactor * reference) return true;
  return false;
}

ColumnWindow items_in_column_window(const std::vector<common::TextItem>& items, float low, float high, float tolerance) {
  ColumnWindow w;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const float x = items[i].x;
    // Only the left edge is tested. For 100 to 300 with tolerance 5, x = 95 is in and 305 is out.
    if (x >= low - tolerance && x < high + tolerance) {
      w.indices.push_back(i);
      w.items.push_back(items[i]);
    }
  }
  return w;
}

void collect_lowercase_cell_texts(const std::vector<std::vector<std::string>>& cells,
                                  std::unordered_set<std::string>& set) {
  for (const auto& row : cells)
    for (const auto& cell : row) {
      std::string t(base::text::trim_white_space(cell));
      if (t.empty()) continue;
      // Non-ASCII bytes pass unchanged, so lookups must fold text the same way.
      for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      set.insert(std::move(t));
    }
}

}  // namespace folioscan::markdown

namespace folioscan::markdown {

float items_horizontal_extent(const std::vector<common::TextItem>& items) {
  if (items.empty()) return 1.0f;
  float lo = items.front().x, hi = items.front().x + items.front().width;
  for (const auto& it : items) {
    lo = std::fmin(lo, it.x);
    // The item starting furthest right need not end furthest right, so every right edge is
    // compared.
    hi = std::fmax(hi, it.x + it.width);
  }
  const float w = hi - lo;
  // A NaN extent fails the comparison and also yields 1.0.
  return w >= 1.0f ? w : 1.0f;
}

}  // namespace folioscan::markdown
