// Rows cut at the gutter, put together again.
#include "folioscan/layout/gutter_cut_rows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "folioscan/common/float_orderings.h"
#include "folioscan/layout/column_line_tests.h"
#include "folioscan/layout/line_order.h"

namespace folioscan::layout {
namespace {

// A row cut at the gutter stands this many of its sizes from the columns'
// text, its pieces closer than this share of the gutter's white; each
// column holds at least this many lines with it.
constexpr float kCutRowApartSizes = 2.0f;
constexpr float kCutRowGapShare = 0.5f;
constexpr std::size_t kMinCutRowColumnLines = 2;

// The median of the values; 0 for none.
float median_of(std::vector<float> v) {
  if (v.empty()) return 0;
  common::sort_f32_asc(v);
  return v[v.size() / 2];
}

}  // namespace

void take_rows_cut_at_the_gutter(std::vector<std::vector<TextLine>>& col_lines, std::vector<TextLine>& spanning,
                                 bool rtl_page) {
  for (const bool top : {true, false})
    for (std::size_t c = 0; c + 1 < col_lines.size(); ++c) {
      auto& a = col_lines[c];
      auto& b = col_lines[c + 1];
      if (a.size() < kMinCutRowColumnLines || b.size() < kMinCutRowColumnLines) continue;
      const std::size_t ia = top ? 0 : a.size() - 1, ib = top ? 0 : b.size() - 1;
      const std::size_t na = top ? 1 : a.size() - 2, nb = top ? 1 : b.size() - 2;
      if (!(std::fabs(a[ia].y - b[ib].y) < kRowMergeGap)) continue;
      const float size = std::max(line_type_size(a[ia]), line_type_size(b[ib]));
      const float apart = kCutRowApartSizes * size;
      if (!(std::fabs(a[ia].y - a[na].y) > apart) || !(std::fabs(b[ib].y - b[nb].y) > apart)) continue;
      std::vector<float> ends, starts;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (i != ia) ends.push_back(line_span(a[i]).second);
      for (std::size_t i = 0; i < b.size(); ++i)
        if (i != ib) starts.push_back(line_span(b[i]).first);
      // The white beside the rows next to them, and the columns' usual one:
      // a figure's labels in a column move its lines' starts.
      const float white = std::min(median_of(starts) - median_of(ends), line_span(b[nb]).first - line_span(a[na]).second);
      const float gap = line_span(b[ib]).first - line_span(a[ia]).second;
      if (!(white > 0) || !(gap < kCutRowGapShare * white)) continue;
      TextLine row = std::move(a[ia]);
      for (auto& it : b[ib].items) row.items.push_back(std::move(it));
      layout::order_line_items(row.items, rtl_page);
      a.erase(a.begin() + static_cast<std::ptrdiff_t>(ia));
      b.erase(b.begin() + static_cast<std::ptrdiff_t>(ib));
      spanning.push_back(std::move(row));
    }
}

}  // namespace folioscan::layout
