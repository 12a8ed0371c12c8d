// Chart regions and box attachment. Charts drawn with filled rectangles or
// ruling lines carry axis labels, legends and figures that line up like
// tables but are none: their regions are found per page, masked from table
// detection, and the items that belong to a box (inside it, or a caption or
// short label beside it) are kept out of the running text.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "folioscan/markdown/markdown_types.h"
#include "folioscan/tables/detect_rects/detect_rects.h"

namespace folioscan::markdown {

// The chart regions of every page that has text items; pages without a chart
// have no entry. `clusterings`, when given, keeps the pages' rectangle
// clusters for the later steps of the same conversion.
ChartRegions chart_regions_by_page(const std::vector<common::TextItem>& items, const std::vector<common::PageRect>& rects,
                                   const std::vector<LineSegment>& segments,
                                   tables::detect_rects::RectClusterings* clusterings = nullptr);
// The per-page step: `page_items` maps a page to its text items in input order.
void collect_chart_regions(const std::map<std::uint32_t, std::vector<common::TextItem>>& page_items,
                           const std::vector<common::PageRect>& rects, const std::vector<LineSegment>& segments,
                           ChartRegions& out, tables::detect_rects::RectClusterings* clusterings = nullptr);
// The pages with enough rectangles or segments to hold a chart box at all;
// no other page needs its items gathered for the chart detectors.
std::set<std::uint32_t> chart_candidate_pages(const std::vector<common::PageRect>& rects,
                                              const std::vector<LineSegment>& segments);
// Rectangle boxes first, then the ruling-line boxes that stand across a prose
// gutter; each box swallows the boxes already kept that lie within 3 of it.
std::vector<PageBox> merge_chart_boxes(const std::vector<PageBox>& rect_boxes, const std::vector<PageBox>& line_boxes,
                                       const std::vector<common::TextItem>& page_items);

// Inside one of the boxes, or a caption or short label next to it.
bool item_attached_to_box(const common::TextItem& item, const std::vector<PageBox>& boxes);
// Copies of the items attached to none of the boxes, in order.
std::vector<common::TextItem> items_outside_regions(const std::vector<common::TextItem>& items, const std::vector<PageBox>& boxes);

// (above the limit and attached to no box, the rest).
std::pair<std::vector<common::TextItem>, std::vector<common::TextItem>> split_items_above(std::vector<common::TextItem> items, float limit,
                                                                          const std::vector<PageBox>& boxes);
// (the rest, below the limit (NaN counts as below) and attached to no box).
std::pair<std::vector<common::TextItem>, std::vector<common::TextItem>> split_items_below(std::vector<common::TextItem> items, float limit,
                                                                          const std::vector<PageBox>& boxes);

// Is the item a text item (the kinds that take part in layout and tables)?
inline bool is_text_kind(const common::TextItem& item) {
  return item.kind == common::TextItemKind::Text || item.kind == common::TextItemKind::FormField;
}

}  // namespace folioscan::markdown
