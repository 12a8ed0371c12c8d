// Line layout of the leftover items.
#include "folioscan/markdown/page_line_layout.h"

#include <algorithm>

#include "folioscan/markdown/chart_regions.h"
#include "folioscan/markdown/page_orderings.h"
#include "folioscan/tables/detect_lines/detect_lines.h"

namespace folioscan::markdown {
namespace {

using layout::TextLine;

void append(std::vector<TextLine>& out, std::vector<TextLine> lines) {
  for (auto& l : lines) out.push_back(std::move(l));
}

// Each item goes to the one range its left edge falls in, each range is laid out by itself, and
// the lines of all are then put in one order by height. `ranges` must not be empty: range_of_item
// would answer 0 and `parts` would have no such element.
std::vector<TextLine> lay_out_split_page(std::vector<common::TextItem> items, const std::vector<ColumnRange>& ranges,
                                         const LayoutInputs& in) {
  std::vector<std::vector<common::TextItem>> parts(ranges.size());
  for (auto& it : items) parts[range_of_item(ranges, it.x)].push_back(std::move(it));
  std::vector<TextLine> lines;
  for (auto& part : parts)
    if (!part.empty()) append(lines, run_banded_layout(std::move(part), in));
  order_lines_by_y_desc(lines);
  return lines;
}

std::vector<TextLine> lay_out_chart_split_page(std::vector<common::TextItem> items, const ChartSplit& split,
                                               const std::vector<PageBox>& regions, const LayoutInputs& in) {
  std::vector<TextLine> lines;
  std::vector<common::TextItem> remainder = std::move(items);
  // Walks down the page, each step handing on only what lies below its band. With one band from
  // 300 to 500, the text above 500 is laid out in two columns, then the text within the band as
  // one layout, and the text below 300 is left for the next band or the last call.
  for (const auto& band : merge_bands_top_down(chart_bands(regions))) {
    auto [above, rest] = split_items_above(std::move(remainder), band.high, regions);
    append(lines, layout_split_columns(split.split_x, in, above));
    auto [inside, below] = split_items_below(std::move(rest), band.low, regions);
    if (!inside.empty()) append(lines, run_banded_layout(std::move(inside), in));
    remainder = std::move(below);
  }
  append(lines, layout_split_columns(split.split_x, in, remainder));
  return lines;
}

}  // namespace

// With ranges 50-290 and 290-550, an x of 20 gives 0, and 290 and 600 give 1. The start of the
// first range and the end of the last are never looked at, so stray items still find a range.
std::size_t range_of_item(const std::vector<ColumnRange>& ranges, float x) {
  for (std::size_t i = 0; i + 1 < ranges.size(); ++i)
    if (x < ranges[i].second) return i;
  return ranges.empty() ? 0 : ranges.size() - 1;
}

std::vector<PageBox> rule_grid_boxes(const std::vector<LineSegment>& segments, const std::vector<common::PageRect>& rects,
                                     std::uint32_t page) {
  std::vector<PageBox> out;
  for (const auto& b : tables::detect_lines::table_regions_from_rule_grids(segments, rects, page))
    out.push_back({b[0], b[1], b[2], b[3]});
  return out;
}

std::vector<TextLine> lay_out_leftover(std::vector<common::TextItem> items, const PageLayoutPlan& plan) {
  const LayoutInputs in{plan.page_layout_factors, plan.table_pages, plan.layout_regions};
  if (plan.chart_splits.empty() && plan.split_ranges.empty())
    return layout::group_banded_layout(std::move(items), plan.page_layout_factors, plan.table_pages,
                                                  plan.layout_regions, plan.image_boxes, false);
  std::map<std::uint32_t, std::vector<common::TextItem>> chart_split_items, split_items;
  std::vector<common::TextItem> others;
  for (auto& it : items) {
    // A page listed in both plans goes to the chart split, which is asked first.
    if (plan.chart_splits.count(it.page)) chart_split_items[it.page].push_back(std::move(it));
    else if (plan.split_ranges.count(it.page)) split_items[it.page].push_back(std::move(it));
    else others.push_back(std::move(it));
  }
  // Image boxes go only to the layout of ordinary pages; the inputs for split pages do not carry
  // them.
  std::vector<TextLine> lines = layout::group_banded_layout(
      std::move(others), plan.page_layout_factors, plan.table_pages, plan.layout_regions, plan.image_boxes, false);
  for (auto& [page, page_items] : split_items)
    append(lines, lay_out_split_page(std::move(page_items), plan.split_ranges.at(page), in));
  static const std::vector<PageBox> kNoRegions;
  for (auto& [page, page_items] : chart_split_items) {
    auto r = plan.chart_regions.find(page);
    append(lines, lay_out_chart_split_page(std::move(page_items), plan.chart_splits.at(page),
                                           r == plan.chart_regions.end() ? kNoRegions : r->second, in));
  }
  // The lines were appended ordinary pages first, then split pages, then chart pages, so page
  // order has to be restored here.
  order_lines_by_page(lines);
  return lines;
}

}  // namespace folioscan::markdown
