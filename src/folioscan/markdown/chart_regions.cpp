// Chart regions per page and the attachment test.
#include "folioscan/markdown/chart_regions.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/text/unicode_space.h"
#include "folioscan/markdown/classify/classify.h"
#include "folioscan/markdown/column_splits.h"
#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_rects/detect_rects.h"

namespace folioscan::markdown {
namespace {

// How far from a box an item may lie and still belong to it.
constexpr float kReach = 20.0f;
// Boxes closer than this are one region.
constexpr float kMergeSlack = 3.0f;
// A label no wider than this many times its size is short.
constexpr float kShortLabelFactor = 18.5f;
// A wide item must be narrower than this share of the box, lie within this
// many sizes of it vertically (between the two bounds) and overlap it by this
// share of its width.
constexpr float kWideShareOfBox = 0.75f;
constexpr float kWideMinGap = 6.0f;
constexpr float kWideGapFactor = 1.85f;
constexpr float kWideOverlap = 0.8f;

// A rectangle chart needs a cluster of this many rectangles; a line chart
// a series of this many segments (a rule-grid box needs more).
constexpr std::size_t kMinChartRects = tables::detect_rects::kMinClusterSize;
constexpr std::size_t kMinChartSegments = tables::detect_lines::kMinSeriesSteps;

PageBox normalised(const PageBox& b) {
  return {std::fmin(b.x0, b.x1), std::fmin(b.y0, b.y1), std::fmax(b.x0, b.x1), std::fmax(b.y0, b.y1)};
}

bool within_slack(const PageBox& a, const PageBox& b) {
  return a.x0 - kMergeSlack <= b.x1 && b.x0 <= a.x1 + kMergeSlack && a.y0 - kMergeSlack <= b.y1 &&
         b.y0 <= a.y1 + kMergeSlack;
}

bool is_lone_marker(std::string_view t) {
  return t == "-" || t == "*" || t == "\u2022" || t == "\u25CF" || t == "\u25CB" || t == "\u25E6";
}

// Whether the item lies near the box: a caption within reach, or a label not
// much wider than it is tall, or a wide item that mostly overlaps a wider box.
bool near_box(const common::TextItem& item, const PageBox& b, std::string_view t) {
  if (is_lone_marker(t) || classify::is_list_item(t)) return false;
  const float y = item.y;
  const float bottom = std::fmin(b.y0, b.y1), top = std::fmax(b.y0, b.y1);
  const float d = y < bottom ? bottom - y : (y > top ? y - top : 0.0f);
  if (classify::is_caption(t)) return d <= kReach;
  if (!(d <= kReach)) return false;
  const float right = item.x + item.width;
  const float lo = std::isnan(right) ? item.x : std::fmin(item.x, right);
  const float hi = std::isnan(right) ? item.x : std::fmax(item.x, right);
  const float w = std::fmax(hi - lo, 1.0f);
  float s = item.rotation == 0.0f ? item.height : item.font_size;
  s = std::fmax(std::fmax(s, item.font_size), 1.0f);
  if (kShortLabelFactor * s >= w) return true;
  const float box_lo = std::fmin(b.x0, b.x1), box_hi = std::fmax(b.x0, b.x1);
  const float overlap = std::fmax(std::fmin(hi, box_hi) - std::fmax(lo, box_lo), 0.0f);
  return w <= kWideShareOfBox * std::fmax(box_hi - box_lo, 1.0f) &&
         d <= std::fmin(kReach, std::fmax(kWideMinGap, kWideGapFactor * s)) && overlap >= kWideOverlap * w;
}

bool box_holds(const common::TextItem& item, const PageBox& b) {
  // The centre test is the cheap one: most items fail it and need no trim.
  const float centre = item.x + item.width / 2.0f;
  if (!(b.x0 - kReach <= centre && centre <= b.x1 + kReach)) return false;
  const float y = item.y;
  if (b.y0 <= y && y <= b.y1) return true;
  if (!(b.y0 - kReach <= y && y <= b.y1 + kReach)) return false;
  const std::string_view t = base::text::trim_white_space(item.text);
  return !t.empty() && near_box(item, b, t);
}

PageBox from_rect_region(const tables::detect_rects::ChartRegion& r) { return {r[0], r[1], r[2], r[3]}; }
PageBox from_grid_box(const tables::detect_lines::Box& b) { return {b[0], b[1], b[2], b[3]}; }

using PageSegments = std::map<std::uint32_t, std::vector<LineSegment>>;

// Each page's own segments, so a long document is not scanned once a page.
template <typename Wanted>
PageSegments segments_of_pages(const std::vector<LineSegment>& segments, Wanted wanted) {
  PageSegments out;
  for (const auto& s : segments)
    if (wanted(s.page)) out[s.page].push_back(s);
  return out;
}

const std::vector<LineSegment>& segments_on(const PageSegments& by_page, std::uint32_t page) {
  static const std::vector<LineSegment> kNone;
  const auto found = by_page.find(page);
  return found == by_page.end() ? kNone : found->second;
}

}  // namespace

bool item_attached_to_box(const common::TextItem& item, const std::vector<PageBox>& boxes) {
  for (const auto& b : boxes)
    if (box_holds(item, b)) return true;
  return false;
}

std::vector<common::TextItem> items_outside_regions(const std::vector<common::TextItem>& items, const std::vector<PageBox>& boxes) {
  std::vector<common::TextItem> out;
  for (const auto& it : items)
    if (!item_attached_to_box(it, boxes)) out.push_back(it);
  return out;
}

std::pair<std::vector<common::TextItem>, std::vector<common::TextItem>> split_items_above(std::vector<common::TextItem> items, float limit,
                                                                          const std::vector<PageBox>& boxes) {
  std::pair<std::vector<common::TextItem>, std::vector<common::TextItem>> out;
  for (auto& it : items) {
    const bool above = it.y > limit && !item_attached_to_box(it, boxes);
    (above ? out.first : out.second).push_back(std::move(it));
  }
  return out;
}

std::pair<std::vector<common::TextItem>, std::vector<common::TextItem>> split_items_below(std::vector<common::TextItem> items, float limit,
                                                                          const std::vector<PageBox>& boxes) {
  std::pair<std::vector<common::TextItem>, std::vector<common::TextItem>> out;
  for (auto& it : items) {
    const bool below = !(it.y >= limit) && !item_attached_to_box(it, boxes);
    (below ? out.second : out.first).push_back(std::move(it));
  }
  return out;
}

std::vector<PageBox> merge_chart_boxes(const std::vector<PageBox>& rect_boxes, const std::vector<PageBox>& line_boxes,
                                       const std::vector<common::TextItem>& page_items) {
  std::vector<PageBox> out;
  auto add = [&](const PageBox& box) {
    PageBox grown = normalised(box);
    for (std::size_t i = 0; i < out.size();) {
      if (within_slack(grown, out[i])) {
        grown = {std::fmin(grown.x0, out[i].x0), std::fmin(grown.y0, out[i].y0), std::fmax(grown.x1, out[i].x1),
                 std::fmax(grown.y1, out[i].y1)};
        out[i] = out.back();
        out.pop_back();
      } else {
        ++i;
      }
    }
    out.push_back(grown);
  };
  for (const auto& b : rect_boxes) add(b);
  for (const auto& b : line_boxes)
    if (box_spans_gutter(page_items, b)) add(b);
  return out;
}

namespace {

// The chart boxes of one page, merged.
std::vector<PageBox> page_chart_boxes(std::uint32_t page, const std::vector<TextItem>& items,
                                      const std::vector<PageRect>& rects, const std::vector<LineSegment>& own,
                                      tables::detect_rects::RectClusterings* clusterings) {
  std::vector<PageBox> chart_boxes, line_boxes;
  for (const auto& r : tables::detect_rects::chart_regions(items, rects, page, clusterings))
    chart_boxes.push_back(from_rect_region(r));
  // A plotted series makes a chart wherever it stands; a dense rule grid
  // only where it crosses a gutter.
  for (const auto& b : tables::detect_lines::plot_regions(own, page)) chart_boxes.push_back(from_grid_box(b));
  for (const auto& b : tables::detect_lines::table_regions_from_rule_grids(own, rects, page))
    line_boxes.push_back(from_grid_box(b));
  return merge_chart_boxes(chart_boxes, line_boxes, items);
}

}  // namespace

void collect_chart_regions(const std::map<std::uint32_t, std::vector<TextItem>>& page_items,
                           const std::vector<PageRect>& rects, const std::vector<LineSegment>& segments,
                           ChartRegions& out, tables::detect_rects::RectClusterings* clusterings) {
  const auto page_segments = segments_of_pages(segments, [&](std::uint32_t page) { return page_items.count(page) > 0; });
  for (const auto& [page, items] : page_items) {
    auto merged = page_chart_boxes(page, items, rects, segments_on(page_segments, page), clusterings);
    if (!merged.empty()) out[page] = std::move(merged);
  }
}

std::set<std::uint32_t> chart_candidate_pages(const std::vector<common::PageRect>& rects,
                                              const std::vector<LineSegment>& segments) {
  std::map<std::uint32_t, std::size_t> rect_count, segment_count;
  for (const auto& r : rects) ++rect_count[r.page];
  for (const auto& s : segments) ++segment_count[s.page];
  std::set<std::uint32_t> pages;
  for (const auto& [page, n] : rect_count)
    if (n >= kMinChartRects) pages.insert(page);
  for (const auto& [page, n] : segment_count)
    if (n >= kMinChartSegments) pages.insert(page);
  return pages;
}

ChartRegions chart_regions_by_page(const std::vector<common::TextItem>& items, const std::vector<common::PageRect>& rects,
                                   const std::vector<LineSegment>& segments,
                                   tables::detect_rects::RectClusterings* clusterings) {
  ChartRegions out;
  const auto candidates = chart_candidate_pages(rects, segments);
  if (candidates.empty()) return out;
  // Each page's items are copied for its own step and released after it:
  // on a document of charts on every page, copies of all of them at once
  // would hold the item list twice.
  std::map<std::uint32_t, std::vector<std::size_t>> indices;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (is_text_kind(items[i]) && candidates.count(items[i].page)) indices[items[i].page].push_back(i);
  const auto page_segments = segments_of_pages(segments, [&](std::uint32_t page) { return indices.count(page) > 0; });
  std::vector<TextItem> page_items;
  for (const auto& [page, at] : indices) {
    page_items.clear();
    page_items.reserve(at.size());
    for (const std::size_t i : at) page_items.push_back(items[i]);
    auto merged = page_chart_boxes(page, page_items, rects, segments_on(page_segments, page), clusterings);
    if (!merged.empty()) out[page] = std::move(merged);
  }
  return out;
}

}  // namespace folioscan::markdown
