// The table-presence and column scans over every page with text.
#include "folioscan/intake/page_table_scan.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "folioscan/layout/column_detection.h"
#include "folioscan/markdown/chart_regions.h"
#include "folioscan/markdown/column_splits.h"
#include "folioscan/markdown/page_bands.h"
#include "folioscan/markdown/page_orderings.h"
#include "folioscan/tables/detect_heuristic/heuristic_tables.h"
#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_rects/detect_rects.h"

namespace folioscan::intake {
namespace {

using extractor::TextItem;

// The band that stands for the whole page.
constexpr markdown::ColumnRange kWholePage{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max()};

bool has_real_table(const std::vector<tables::DetectedTable>& found) {
  return std::any_of(found.begin(), found.end(), [](const auto& t) { return !t.is_contents_table; });
}

template <typename T>
std::map<std::uint32_t, std::vector<T>> by_page(const std::vector<T>& records) {
  std::map<std::uint32_t, std::vector<T>> out;
  for (const auto& r : records) out[r.page].push_back(r);
  return out;
}

template <typename T>
const std::vector<T>& of_page(const std::map<std::uint32_t, std::vector<T>>& m, std::uint32_t page) {
  static const std::vector<T> kNone;
  auto it = m.find(page);
  return it == m.end() ? kNone : it->second;
}

bool band_has_table(const PageScanInputs& in, std::uint32_t page, const markdown::ColumnRange& band,
                    const std::vector<TextItem>& page_items, const std::vector<markdown::PageBox>& boxes,
                    const std::vector<extractor::PageRect>& page_rects,
                    const std::vector<extractor::PageLine>& page_segments, float width) {
  const bool whole = band == kWholePage;
  std::vector<TextItem> items =
      whole ? markdown::items_outside_regions(page_items, boxes)
            : markdown::items_outside_regions(markdown::items_in_column_window(page_items, band.first, band.second,
                                                             markdown::kColumnWindowTolerance)
                                .items,
                            boxes);
  const float lo = band.first, hi = band.second;
  const auto rects = whole ? page_rects : markdown::collect_rects_in_column(page_rects, page, lo, hi, hi - lo);
  if (has_real_table(tables::detect_rects::detect_rect_tables(items, rects, page).tables)) return true;
  const auto segments = whole ? page_segments : markdown::collect_segments_overlapping(page_segments, page, lo, hi);
  if (has_real_table(tables::detect_lines::detect_line_tables(items, segments, page, true, true))) return true;
  return has_real_table(tables::detect_heuristic::detect_heuristic_tables(items, in.body_font_size, false, width));
}

}  // namespace

std::vector<std::uint32_t> distinct_item_pages(const std::vector<TextItem>& items) {
  std::set<std::uint32_t> pages;
  for (const auto& it : items) pages.insert(it.page);
  return {pages.begin(), pages.end()};
}

std::vector<std::uint32_t> table_pages(const PageScanInputs& in, const std::vector<std::uint32_t>& pages) {
  const auto items = by_page(in.items);
  const auto rects = by_page(in.rects);
  const auto segments = by_page(in.segments);
  std::vector<std::uint32_t> out;
  for (std::uint32_t p : pages) {
    const auto& page_items = of_page(items, p);
    const float width = types::items_horizontal_extent(page_items);
    auto bands = markdown::detect_side_by_side_split(page_items);
    if (bands.empty()) bands.push_back(kWholePage);
    static const std::vector<markdown::PageBox> kNoBoxes;
    auto b = in.figure_regions.find(p);
    const auto& boxes = b == in.figure_regions.end() ? kNoBoxes : b->second;
    for (const auto& band : bands) {
      if (band_has_table(in, p, band, page_items, boxes, of_page(rects, p), of_page(segments, p), width)) {
        out.push_back(p);
        break;
      }
    }
  }
  return out;
}

std::vector<std::uint32_t> multi_column_pages(const std::vector<TextItem>& layout_items,
                                              const markdown::ChartRegions& figure_regions,
                                              const std::vector<std::uint32_t>& pages,
                                              const std::vector<std::uint32_t>& table_pages) {
  const auto items = by_page(layout_items);
  const std::set<std::uint32_t> with_tables(table_pages.begin(), table_pages.end());
  std::vector<std::uint32_t> out;
  for (std::uint32_t p : pages) {
    auto b = figure_regions.find(p);
    const auto page_items =
        b == figure_regions.end() ? of_page(items, p) : markdown::items_outside_regions(of_page(items, p), b->second);
    if (extractor::layout::detect_columns(page_items, p, with_tables.count(p) > 0).size() >= 2) out.push_back(p);
  }
  return out;
}

}  // namespace folioscan::intake
