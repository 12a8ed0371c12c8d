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

using common::TextItem;

// The band that stands for the whole page.
constexpr markdown::ColumnRange kWholePage{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max()};

// Contents lists come out of the detectors as tables too, so a result holding nothing else, like
// an empty one, gives false.
bool has_real_table(const std::vector<common::DetectedTable>& found) {
  return std::any_of(found.begin(), found.end(), [](const auto& t) { return !t.is_contents_table; });
}

// Where each page's records stand, in their order; a page's own list is
// gathered only when its turn comes, so that the scan holds one page's copy
// at a time rather than a second copy of the whole document.
template <typename T>
std::map<std::uint32_t, std::vector<std::size_t>> positions_by_page(const std::vector<T>& records) {
  // A page without records gets no entry. The positions of a page ascend, because the records are
  // walked front to back.
  std::map<std::uint32_t, std::vector<std::size_t>> out;
  for (std::size_t i = 0; i < records.size(); ++i) out[records[i].page].push_back(i);
  return out;
}

// Copies one page's records in the order of the full list. The lookup uses find, so a page without
// records gives an empty list and leaves the map as it is.
template <typename T>
std::vector<T> of_page(const std::vector<T>& records, const std::map<std::uint32_t, std::vector<std::size_t>>& positions,
                       std::uint32_t page) {
  std::vector<T> out;
  auto it = positions.find(page);
  if (it == positions.end()) return out;
  out.reserve(it->second.size());
  for (std::size_t i : it->second) out.push_back(records[i]);
  return out;
}

bool band_has_table(const PageScanInputs& in, std::uint32_t page, const markdown::ColumnRange& band,
                    const markdown::ColumnRange& rule_span, const std::vector<TextItem>& page_items, const std::vector<markdown::PageBox>& boxes,
                    const std::vector<common::PageRect>& page_rects,
                    const std::vector<common::PageLine>& page_segments, float width) {
  // Exact float comparison is enough here: table_pages pushes the constant itself, unrounded, when
  // the page has no split.
  const bool whole = band == kWholePage;
  // The whole of a page without figures is the page's own list: no copy.
  std::vector<TextItem> own;
  // A real band takes the page's items inside its window, widened by the tolerance, and then drops
  // those that belong to a figure.
  if (!whole) {
    own = markdown::items_outside_regions(
        markdown::items_in_column_window(page_items, band.first, band.second, markdown::kColumnWindowTolerance).items,
        boxes);
  } else if (!boxes.empty()) {
    own = markdown::items_outside_regions(page_items, boxes);
  }
  // Both arms are lvalues, so this binds without a copy. `own` has to outlive every use of
  // `items`, which is why it is declared outside the branches.
  const std::vector<TextItem>& items = whole && boxes.empty() ? page_items : own;
  const float lo = band.first, hi = band.second;
  // Only presence counts, so the order is free: the rectangle detector, by
  // far the dearest on pages of many boxes, runs only when the others find
  // nothing.
  std::vector<common::PageLine> band_segments;
  // Ruling lines are picked by the wider or narrower reach the caller passes as rule_span, while
  // items and rectangles go by the band's own edges.
  if (!whole) band_segments = markdown::collect_segments_overlapping(page_segments, page, rule_span.first, rule_span.second);
  const auto& segments = whole ? page_segments : band_segments;
  const auto ruled = tables::detect_lines::detect_line_tables(items, segments, page, true, true);
  // The result is stored before the early return, so a page that stops here still leaves it for
  // later. The fingerprint has to take the same arguments as the detector call above; change one
  // and the other must follow.
  if (in.memo && in.memo->has_room(ruled))
    in.memo->keep(page, items.size(), tables::line_call_fingerprint(items, segments, page, true, true), ruled);
  if (has_real_table(ruled)) return true;
  // The width is that of all the page's items, even when only one band's items are passed.
  const auto borderless = tables::detect_heuristic::detect_heuristic_tables(items, in.body_font_size, false, width);
  if (in.memo && in.memo->has_room(borderless))
    in.memo->keep(page, items.size(), tables::heuristic_call_fingerprint(items, in.body_font_size, false, width), borderless);
  if (has_real_table(borderless)) return true;
  std::vector<common::PageRect> band_rects;
  // The band's width is worked out only for a real band. For the whole-page band, max minus lowest
  // would overflow a float to infinity.
  if (!whole) band_rects = markdown::collect_rects_in_column(page_rects, page, lo, hi, hi - lo);
  const auto& rects = whole ? page_rects : band_rects;
  return has_real_table(tables::detect_rects::detect_rect_tables(items, rects, page).tables);
}

}  // namespace

// The set both sorts and removes duplicates, so items on pages 3, 1, 3 give 1, 3.
std::vector<std::uint32_t> distinct_item_pages(const std::vector<TextItem>& items) {
  std::set<std::uint32_t> pages;
  for (const auto& it : items) pages.insert(it.page);
  return {pages.begin(), pages.end()};
}

// Goes through the pages in the order given, so the result ascends only if `pages` does. Each page
// is cut into bands, and band_has_table is asked band by band until one says yes.
std::vector<std::uint32_t> table_pages(const PageScanInputs& in, const std::vector<std::uint32_t>& pages) {
  // The three position maps are built once up front; without them each page would need a pass over
  // the whole document's records.
  const auto items = positions_by_page(in.items);
  const auto rects = positions_by_page(in.rects);
  const auto segments = positions_by_page(in.segments);
  std::vector<std::uint32_t> out;
  for (std::uint32_t p : pages) {
    const auto page_items = of_page(in.items, items, p);
    // Measured before figure items are taken out, and shared by all bands of the page.
    const float width = markdown::items_horizontal_extent(page_items);
    auto bands = markdown::detect_side_by_side_split(page_items);
    // No split means no gutter: the single whole-page band keeps the loop below from being
    // skipped.
    if (bands.empty()) bands.push_back(kWholePage);
    static const std::vector<markdown::PageBox> kNoBoxes;
    auto b = in.figure_regions.find(p);
    // The shared empty list gives the reference something lasting to bind to when the page has no
    // figures.
    const auto& boxes = b == in.figure_regions.end() ? kNoBoxes : b->second;
    const auto page_rects = of_page(in.rects, rects, p);
    const auto page_segments = of_page(in.segments, segments, p);
    for (std::size_t b = 0; b < bands.size(); ++b) {
      if (band_has_table(in, p, bands[b], markdown::rule_reach(bands, b), page_items, boxes, page_rects, page_segments,
                         width)) {
        out.push_back(p);
        // One table settles the page. Going on would list it twice if both of its bands held one.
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
  const auto items = positions_by_page(layout_items);
  // A set, since membership is asked once per page. The answer is handed to the column detector,
  // so table_pages has to run before this.
  const std::set<std::uint32_t> with_tables(table_pages.begin(), table_pages.end());
  std::vector<std::uint32_t> out;
  for (std::uint32_t p : pages) {
    auto b = figure_regions.find(p);
    auto page_items = of_page(layout_items, items, p);
    // page_items is this page's own copy, so it can be overwritten without touching the layout
    // items.
    if (b != figure_regions.end()) page_items = markdown::items_outside_regions(page_items, b->second);
    if (layout::detect_columns(page_items, p, with_tables.count(p) > 0).size() >= 2) out.push_back(p);
  }
  return out;
}

}  // namespace folioscan::intake
