// Line layout of the text the tables left: one banded layout for ordinary
// pages; a split page laid out range by range; a page whose one chart a prose
// gutter crosses laid out as two columns above, between and below its chart
// bands.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "folioscan/layout/banded_layout.h"
#include "folioscan/layout/text_line.h"
#include "folioscan/markdown/column_splits.h"
#include "folioscan/markdown/markdown_types.h"

namespace folioscan::markdown {

struct PageLayoutPlan {
  const layout::PageRatios& page_layout_factors;
  const std::set<std::uint32_t>& table_pages;
  const ChartRegions& chart_regions;    // for chart-split bands and attachment
  const PageBoxMap& layout_regions;     // what the layout keeps together
  const PageBoxMap& image_boxes;
  const std::map<std::uint32_t, ChartSplit>& chart_splits;
  const std::map<std::uint32_t, std::vector<ColumnRange>>& split_ranges;
};

std::vector<layout::TextLine> lay_out_leftover(std::vector<common::TextItem> items, const PageLayoutPlan& plan);

// The range of a split page an item is laid out in: the first whose right
// end lies beyond the item's x, else the last. Every item lands in exactly
// one range, also those at the gutter.
std::size_t range_of_item(const std::vector<ColumnRange>& ranges, float x);

// The chart regions with the boxes of dense rule grids (forms, timetables)
// added, so the layout keeps those grids together too.
template <typename RectsByPage, typename SegmentsByPage, typename Pages>
PageBoxMap regions_for_layout(const ChartRegions& charts, const RectsByPage& rects, const SegmentsByPage& segments,
                              const Pages& pages);

std::vector<PageBox> rule_grid_boxes(const std::vector<LineSegment>& segments, const std::vector<common::PageRect>& rects,
                                     std::uint32_t page);

template <typename RectsByPage, typename SegmentsByPage, typename Pages>
PageBoxMap regions_for_layout(const ChartRegions& charts, const RectsByPage& rects, const SegmentsByPage& segments,
                              const Pages& pages) {
  PageBoxMap out = charts;
  static const std::vector<common::PageRect> kNoRects;
  for (const auto& [page, list] : pages) {
    auto s = segments.find(page);
    if (s == segments.end()) continue;
    auto r = rects.find(page);
    auto grids = rule_grid_boxes(s->second, r == rects.end() ? kNoRects : r->second, page);
    if (grids.empty()) continue;
    auto& boxes = out[page];
    for (const auto& g : grids) {
      const bool held = std::any_of(boxes.begin(), boxes.end(), [&](const PageBox& b) {
        return b.x0 <= g.x0 && b.y0 <= g.y0 && b.x1 >= g.x1 && b.y1 >= g.y1;
      });
      if (!held) boxes.push_back(g);
    }
  }
  return out;
}

}  // namespace folioscan::markdown
