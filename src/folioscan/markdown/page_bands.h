// Side-by-side splits and bands: whether a page holds two side-by-side parts
// that must be searched for tables apart, and the bands (items, rectangles
// and ruling segments of each part) the table cascade walks. Also the page's
// chart split (its one chart crossed by a prose gutter) and the ranges of a
// split made from panels of small rectangles, which the page's line layout
// follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "folioscan/markdown/column_splits.h"
#include "folioscan/markdown/markdown_types.h"
#include "folioscan/tables/detect_rects/detect_rects.h"

namespace folioscan::markdown {

// One x range of a page: copies of its items with their page-local indices,
// its rectangles and its ruling segments.
struct PageRegion {
  std::vector<common::TextItem> items;
  std::vector<std::size_t> item_indices;  // region-local -> page-local
  std::vector<common::PageRect> rects;
  std::vector<LineSegment> lines;
};

// Items within 2 of a range's ends belong to it, so regions that meet share
// the items at their border.
inline constexpr float kColumnWindowTolerance = 2.0f;

// One region per range, in range order. Only records of `page` are taken.
std::vector<PageRegion> regions_for_x_ranges(const std::vector<ColumnRange>& ranges,
                                             const std::vector<common::TextItem>& page_items,
                                             const std::vector<common::PageRect>& rects,
                                             const std::vector<LineSegment>& segments, std::uint32_t page);
// The same around blocks set across the gutter, each a span (low, high) of
// heights: the ranges' regions hold the items outside every block, and each
// block with items becomes one more region, whole across the page.
std::vector<PageRegion> regions_around_blocks(const std::vector<ColumnRange>& ranges,
                                              const std::vector<std::pair<float, float>>& blocks,
                                              const std::vector<TextItem>& page_items,
                                              const std::vector<PageRect>& rects,
                                              const std::vector<LineSegment>& segments, std::uint32_t page);
// The x span whose rules belong to range `i`: the range itself, opened to the
// page's edge on an outer side. Ranges end at their text, and a ruled table's
// frame stands outside its cells' text by the cell padding: cut off at the
// text, the first column's left rule was lost and the table lost a column.
ColumnRange rule_reach(const std::vector<ColumnRange>& ranges, std::size_t i);
// Segments of the page with lo < max(x1, x2) and hi > min(x1, x2), in order.
std::vector<LineSegment> collect_segments_overlapping(const std::vector<LineSegment>& segments, std::uint32_t page,
                                                      float lo, float hi);
std::vector<common::PageRect> collect_rects_in_column(const std::vector<common::PageRect>& rects, std::uint32_t page, float lo,
                                              float hi, float width);

// All of the page: its items with the identity index map, its rectangles and
// segments.
PageRegion whole_page_region(std::uint32_t page, const std::vector<common::TextItem>& page_items,
                             const std::vector<common::PageRect>& rects, const std::vector<LineSegment>& segments);

struct PageBands {
  std::vector<PageRegion> bands;
  bool was_split = false;
  PageRegion merged;  // the whole page; only when split
  std::optional<ChartSplit> chart_split;
  // Only for a split made from rectangle panels.
  std::optional<std::vector<ColumnRange>> split_ranges;
};

// `rects` and `segments` hold at least the page's own records (others are
// skipped); `outside_charts` are the page items no chart box holds. The
// rectangle clusters go through `clusterings` when given.
PageBands split_page_into_bands(std::uint32_t page, const std::vector<common::TextItem>& page_items,
                                const std::vector<common::TextItem>& outside_charts, const std::vector<PageBox>& chart_boxes,
                                const std::vector<common::PageRect>& rects, const std::vector<LineSegment>& segments,
                                tables::detect_rects::RectClusterings* clusterings = nullptr);

// The separate steps, for the tests.
// The text split survives unless a rectangle cluster spans its gutter with
// rows that continue on the right over most of the right side.
bool split_vetoed_by_rect_clusters(std::uint32_t page, const std::vector<ColumnRange>& ranges,
                                   const std::vector<common::TextItem>& page_items, const std::vector<common::PageRect>& rects,
                                   tables::detect_rects::RectClusterings* clusterings = nullptr);
// The split x from panels of small rectangles facing each other across the
// text centre, or none.
std::optional<float> hint_derived_split(std::uint32_t page, const std::vector<common::TextItem>& page_items,
                                        const std::vector<common::PageRect>& rects,
                                        tables::detect_rects::RectClusterings* clusterings = nullptr);

}  // namespace folioscan::markdown
