// Column splits found from the text items alone: one vertical gutter that
// cuts a page into two side-by-side parts (refused when the right part is a
// column of figures beside labels: that is a table), the gutter between two
// columns of prose, whether a box stands across such a gutter, the layout of
// a page as two columns at a known x, and which rectangles belong to a column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "folioscan/layout/banded_layout.h"
#include "folioscan/layout/text_line.h"
#include "folioscan/markdown/markdown_types.h"

namespace folioscan::markdown {

// (x_lo, x_hi); the gutter of two neighbours is the left one's x_hi.
using ColumnRange = std::pair<float, float>;
using ItemRefs = std::vector<const common::TextItem*>;

// Empty, or two ranges, left first.
std::vector<ColumnRange> detect_side_by_side_split(const std::vector<common::TextItem>& items);
// min(items left of x by centre, the others) >= quota.
bool is_balanced_split(const std::vector<common::TextItem>& items, float x, std::size_t quota);
// Items whose trimmed text is at least 60% figures and money signs.
std::size_t count_numeric_items(const ItemRefs& items);
// Items of `tested` with an item of `other` less than `tolerance` away in y.
std::size_t count_row_sharing_items(const ItemRefs& tested, const ItemRefs& other, float tolerance);

// The x midway between exactly two columns of prose lines standing side by side.
std::optional<float> find_prose_gutter(const std::vector<common::TextItem>& items);
// At least 4 words, 80 wide, at least half letters.
bool is_prose_item(const common::TextItem& item);
// A prose gutter of the items not attached to the box lies at least 40 inside it.
bool box_spans_gutter(const std::vector<common::TextItem>& page_items, const PageBox& box);

// What the banded layout takes beside the items.
struct LayoutInputs {
  const layout::PageRatios& page_layout_factors;
  const layout::PageSet& table_pages;
  const PageBoxMap& chart_regions;
};
std::vector<layout::TextLine> run_banded_layout(std::vector<common::TextItem> items, const LayoutInputs& in);
// The lines of the items left of `split_x` (a NaN x counts as left), then
// those of the items at or right of it.
std::vector<layout::TextLine> layout_split_columns(float split_x, const LayoutInputs& in,
                                                              const std::vector<common::TextItem>& items);

// The rectangle lies on the page and either is narrower than 70% of the
// column and touches it, or has at least 70% of its width inside it.
bool rect_in_column(const common::PageRect& rect, std::uint32_t page, float lo, float hi, float width);

}  // namespace folioscan::markdown
