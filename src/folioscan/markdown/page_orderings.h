// The orderings, filters and small derived lists of the Markdown page
// assembly: lines by page and by height, padded chart bands merged top down,
// the width filter of the rectangle-cluster analysis, the column window of a
// split page and the font-size test of furniture candidates. Float keys
// compare under the IEEE total order; every sort is stable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "folioscan/layout/text_line.h"
#include "folioscan/markdown/markdown_types.h"
#include "folioscan/tables/detect_rects/detect_rects.h"

namespace folioscan::markdown {

using layout::TextLine;

// Page ascending (unsigned); a page's lines keep their order.
void order_lines_by_page(std::vector<TextLine>& lines);
// Height descending, the top first; a positive NaN sorts before every number.
void order_lines_by_y_desc(std::vector<TextLine>& lines);

// Keeps the boxes no wider than 10 x `median` (a NaN width or median drops
// the box), in order.
void keep_rects_within_width(std::vector<tables::detect_rects::RectBox>& boxes, float median);

// A vertical slice of a page: low, then high.
struct Band {
  float low = 0, high = 0;
  bool operator==(const Band&) const = default;
};
using VerticalInterval = Band;  // (bottom, top)

// Pad every chart box by this much below and above before merging.
inline constexpr float kChartBandPad = 8.0f;

// (y0 - 8, y1 + 8) for each box, in box order.
std::vector<Band> chart_bands(const std::vector<PageBox>& boxes);
// High (top) descending; equal tops keep their order.
void sort_intervals_by_top_desc(std::vector<VerticalInterval>& intervals);
inline void order_bands_top_down(std::vector<Band>& bands) { sort_intervals_by_top_desc(bands); }
// Bands sorted top down, each joining the last merged one when its top is at
// or above that band's bottom (a NaN side gives way to the other).
std::vector<Band> merge_bands_top_down(std::vector<Band> bands);

// True at the first indexed line with an item whose size exceeds 1.2 x
// `reference` (a NaN size exceeds nothing).
bool lines_exceed_font_size(const std::vector<std::size_t>& indices, const std::vector<TextLine>& lines,
                            float reference);

// The items with low - tol <= x < high + tol, with their indices, in order.
struct ColumnWindow {
  std::vector<std::size_t> indices;
  std::vector<common::TextItem> items;
};
ColumnWindow items_in_column_window(const std::vector<common::TextItem>& items, float low, float high, float tolerance);

// Every non-empty trimmed cell text with A-Z lowered goes into `set`.
void collect_lowercase_cell_texts(const std::vector<std::vector<std::string>>& cells,
                                  std::unordered_set<std::string>& set);

}  // namespace folioscan::markdown

namespace folioscan::markdown {

// max(x + width) - min(x) over the items, at least 1.0 (1.0 for none): a
// page's horizontal text extent.
float items_horizontal_extent(const std::vector<common::TextItem>& items);

}  // namespace folioscan::markdown
