// Column detection: how many text columns one page has and where their
// boundaries lie, from a horizontal coverage histogram of the page's items,
// its low stretches (valleys) checked against the items on either side, and
// two fallbacks (a shallower relative valley and an XY-cut) when no plain
// valley holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::layout {

using ItemRefs = std::vector<const common::TextItem*>;

// A half-open range of histogram bins [start, end).
struct Valley {
  std::size_t start = 0;
  std::size_t end = 0;
};

// The columns of `page` among `items`, left to right: empty when the page has
// no usable item, one span when nothing splits it, two to four otherwise.
// `no_xy_cut` leaves the XY-cut fallback out.
std::vector<ColumnSpan> detect_columns(const std::vector<common::TextItem>& items, std::uint32_t page, bool no_xy_cut);
// The same over item references (callers that select items without copying).
std::vector<ColumnSpan> detect_columns(const ItemRefs& items, std::uint32_t page, bool no_xy_cut);
// The columns the layout reads a page by: detect_columns', and on a page of
// too few items for its tests (the last lines of an article, what a table
// left of its page) the columns that gutters no line crosses part.
std::vector<ColumnSpan> detect_layout_columns(const ItemRefs& items, std::uint32_t page, bool no_xy_cut);
std::vector<ColumnSpan> detect_layout_columns(const std::vector<common::TextItem>& items, std::uint32_t page,
                                              bool no_xy_cut);

// What validation may use beyond the items: the coverage histogram (a
// valley parts the page at its whitest part; a clear gutter beside a short
// column), and whether the page holds too few items for the count tests.
struct ValleyEvidence {
  const std::vector<std::uint32_t>* histogram = nullptr;
  bool few_items = false;
};

// The spans the valleys that pass validation give; the single span
// (left, right) when none passes. With `by_midpoint` the sides are taken by
// item midpoints, else by right edge (left side) and x (right side). Given
// the coverage histogram, each valley is judged at its whitest part, and one
// that fails on its item counts or on the height its sides share still
// splits when that part is a clear gutter beside a short column.
std::vector<ColumnSpan> validate_valleys(const std::vector<Valley>& valleys, const ItemRefs& items, float left,
                                         float bin_width, float right, std::uint32_t page, bool by_midpoint,
                                         const ValleyEvidence& evidence = {});

// Fallbacks. One shallow valley between two comparable peaks of the smoothed
// histogram, or none.
std::vector<Valley> find_relative_valleys(const std::vector<std::uint32_t>& histogram, std::size_t bin_count,
                                          float bin_width, float span, float edge_margin);
// Every span holds running text: enough lines, enough of them wide.
bool columns_have_prose(const std::vector<ColumnSpan>& spans, const ItemRefs& items);
// Two spans split at the widest vertical gap between item extents, or none.
std::optional<std::vector<ColumnSpan>> xy_cut_columns(const ItemRefs& items, float left, float right,
                                                      std::uint32_t page);

// The greatest right edge of the items, each capped at `right`; -inf for none.
float capped_right_edge(const ItemRefs& items, float right);

}  // namespace folioscan::layout
