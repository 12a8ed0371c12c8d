// The page driver: document-wide facts, the per-page table cascade, and the
// hand-over of the leftover text to layout and conversion.
#include "folioscan/markdown/render_pages.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "base/text/unicode_space.h"
#include "folioscan/common/float_orderings.h"
#include "folioscan/layout/column_detection.h"
#include "folioscan/layout/page_numbers.h"
#include "folioscan/markdown/analysis/font_size_stats.h"
#include "folioscan/markdown/chart_regions.h"
#include "folioscan/markdown/convert/convert.h"
#include "folioscan/markdown/drawn_boxes.h"
#include "folioscan/markdown/drawn_markers.h"
#include "folioscan/markdown/furniture/furniture.h"
#include "folioscan/markdown/markdown_log.h"
#include "folioscan/markdown/page_line_layout.h"
#include "folioscan/markdown/page_orderings.h"
#include "folioscan/markdown/table_cascade.h"
#include "folioscan/tables/detect_struct/detect_struct.h"

namespace folioscan::markdown {
namespace {

// Items in the top or bottom fifth of a page's text height are edge items;
// an edge key seen on this many pages is a running header or footer.
constexpr float kEdgeShare = 0.2f;
constexpr std::size_t kMinRepeatPages = 3;
// Structure roles are used when they cover this share of the items.
constexpr float kMinStructCoverage = 0.5f;
constexpr std::string_view kImagePrefix = "[Image: ";

// `items` and `globals` run in parallel: `items[k]` was moved out of `main[globals[k]]`. Detectors
// answer in page-local positions, and `globals` turns those into document-wide ones; it is also
// the way back when the items are returned.
struct PageList {
  std::vector<common::TextItem> items;
  std::vector<std::size_t> globals;
};

// Tables, splits and edge keys need positions and sizes; an item without
// them still goes to the text.
bool is_placeable(const common::TextItem& it) {
  // An item with a NaN or an infinity in one of the three stays in `main` and is not lent to its
  // page, so the table steps do not see it and no table can consume it.
  return std::isfinite(it.x) && std::isfinite(it.y) && std::isfinite(it.font_size);
}

// Gathers the set of pages each edge key stands on, so a key that repeats within one page still
// counts once.
RunningEdgeKeys repeated_edge_keys(const std::map<std::uint32_t, PageList>& pages) {
  std::unordered_map<RunningEdgeKey, std::set<std::uint32_t>, RunningEdgeKeyHash> seen;
  for (const auto& [page, list] : pages) {
    std::optional<float> lo, hi;
    for (const auto& it : list.items) {
      if (base::text::trim_white_space(it.text).empty()) continue;
      lo = lo ? std::fmin(*lo, it.y) : it.y;
      hi = hi ? std::fmax(*hi, it.y) : it.y;
    }
    // A page without visible text, or with all of it at one height, has no top and bottom to tell
    // apart and adds no keys.
    if (!lo || !(*hi - *lo > 0)) continue;
    const float d = *hi - *lo;
    for (const auto& it : list.items) {
      if (base::text::trim_white_space(it.text).empty()) continue;
      // With text from y 50 to 750 the height is 700 and a fifth of it 140, so items at 190 or
      // lower and at 610 or higher are edge items.
      if (it.y <= *lo + kEdgeShare * d || it.y >= *hi - kEdgeShare * d) seen[running_edge_key(it)].insert(page);
    }
  }
  RunningEdgeKeys keys;
  for (auto& [key, on] : seen)
    if (on.size() >= kMinRepeatPages) keys.insert(key);
  return keys;
}

// Takes the wrapper off a placeholder: "[Image: logo]" has 13 characters, 8 of them prefix and 1
// the closing bracket, so the 4 of "logo" remain. "[Image: ]" gives an empty text, and a text of
// any other form comes back unchanged.
std::string image_alt_text(const std::string& text) {
  if (text.size() >= kImagePrefix.size() + 1 && text.compare(0, kImagePrefix.size(), kImagePrefix) == 0 &&
      text.back() == ']')
    return text.substr(kImagePrefix.size(), text.size() - kImagePrefix.size() - 1);
  return text;
}

template <typename Record>
std::map<std::uint32_t, std::vector<Record>> by_page(const std::vector<Record>& records) {
  std::map<std::uint32_t, std::vector<Record>> out;
  for (const auto& r : records) out[r.page].push_back(r);
  return out;
}

template <typename Record>
const std::vector<Record>& page_of(const std::map<std::uint32_t, std::vector<Record>>& m, std::uint32_t page) {
  // Static, so that the empty list can be returned by reference too and the caller can hold the
  // result without a copy.
  static const std::vector<Record> kNone;
  auto it = m.find(page);
  return it == m.end() ? kNone : it->second;
}

}  // namespace

std::string render_pages(std::vector<common::TextItem> items, const MarkdownOptions& options,
                         const std::vector<common::PageRect>& rects, const std::vector<LineSegment>& segments,
                         const RenderContext& context) {
  return render_pages(std::move(items), options, rects, segments, context, default_table_detectors());
}

std::string render_pages(std::vector<common::TextItem> items, const MarkdownOptions& options,
                         const std::vector<common::PageRect>& rects, const std::vector<LineSegment>& segments,
                         const RenderContext& context, const TableDetectorSet& given_detectors) {
  // Cleared before the early return, so a caller that reuses its edges object does not read an
  // earlier page's paragraphs when this call has no items.
  if (context.page_edges) *context.page_edges = {};
  if (items.empty()) return {};
  // Bullets drawn as shapes open their items as a bullet glyph does.
  open_drawn_list_items(items, rects);
  auto& log = markdown::log::markdown();
  // The tree's tables join the caller's detectors; without them the
  // structure step stays as the caller set it.
  TableDetectorSet with_structure;
  if (!context.struct_tables.empty()) {
    with_structure = given_detectors;
    // The tree is captured by reference, which holds because the detector set is local to this
    // call and `context` outlives it.
    with_structure.structure = [&tree = context.struct_tables](const std::vector<common::TextItem>& band, std::uint32_t page) {
      return tables::detect_struct::detect_struct_tables(band, tree, page);
    };
  }
  const TableDetectorSet& structured = context.struct_tables.empty() ? given_detectors : with_structure;
  // The borderless detector through the caller's memo.
  TableDetectorSet with_memo;
  if (context.detector_memo) {
    with_memo = structured;
    with_memo.heuristic = [memo = context.detector_memo, inner = structured.heuristic](
                              const std::vector<common::TextItem>& band, float base, bool skip_body_font_pass,
                              float text_width) {
      // The memo is asked by page and item count, and the page is read from the first item, so an
      // empty band has to go to the detector directly.
      if (band.empty()) return inner(band, base, skip_body_font_pass, text_width);
      return tables::take_or_detect(
          memo, band.front().page, band.size(),
          [&] { return tables::heuristic_call_fingerprint(band, base, skip_body_font_pass, text_width); },
          [&] { return inner(band, base, skip_body_font_pass, text_width); });
    };
  }
  const TableDetectorSet& detectors = context.detector_memo ? with_memo : structured;

  // Text items with their exclusion bytes; image boxes; placeholders kept.
  std::vector<common::TextItem> main;
  std::vector<std::uint8_t> excluded;
  PageBoxMap image_boxes;
  std::vector<common::TextItem> images;
  main.reserve(items.size());
  excluded.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto& it = items[i];
    if (is_text_kind(it)) {
      const auto& flags = context.item_exclusion_flags;
      // `i` counts the input items of all kinds, while `excluded` runs parallel to `main`, which
      // holds text only. Without flags, or past their end, an item counts as not excluded.
      excluded.push_back(flags && i < flags->size() ? (*flags)[i] : 0);
      main.push_back(std::move(it));
    } else if (it.kind == common::TextItemKind::Image) {
      // The box is kept even when placeholders are off, because the line layout and the drawn
      // shapes are given it too.
      image_boxes[it.page].push_back({it.x, it.y, it.x + it.width, it.y + it.height});
      if (options.emit_image_placeholders) images.push_back(std::move(it));
    }
  }
  items.clear();
  items.shrink_to_fit();

  // Has to be read before the items are lent out below, which leaves moved-from items in `main`.
  const float base =
      options.base_font_size ? *options.base_font_size : analysis::font_size_stats(main).body_size;

  // The placeable items are lent to their pages for the table cascade and
  // moved back to `main` after it: no copy of the text.
  std::map<std::uint32_t, PageList> pages;
  for (std::size_t g = 0; g < main.size(); ++g) {
    if (!is_placeable(main[g])) continue;
    auto& list = pages[main[g].page];
    list.items.push_back(std::move(main[g]));
    list.globals.push_back(g);
  }
  const RunningEdgeKeys edge_keys = repeated_edge_keys(pages);
  tables::detect_rects::RectClusterings own_clusterings;
  auto* clusterings = context.rect_clusterings ? context.rect_clusterings : &own_clusterings;
  ChartRegions charts;
  if (context.chart_regions) {
    charts = *context.chart_regions;
  } else {
    std::map<std::uint32_t, std::vector<common::TextItem>> page_items;
    for (std::uint32_t page : chart_candidate_pages(rects, segments))
      if (auto p = pages.find(page); p != pages.end()) page_items[page] = p->second.items;
    collect_chart_regions(page_items, rects, segments, charts, clusterings);
  }
  const auto rects_by_page = by_page(rects);
  const auto segments_by_page = by_page(segments);

  // Holds positions in `main`, which is why `main` keeps its size and order until the leftover
  // text is drawn from it.
  ConsumedItems consumed;
  PageTables tables;
  std::map<std::uint32_t, ChartSplit> chart_splits;
  std::map<std::uint32_t, std::vector<ColumnRange>> split_ranges;
  static const std::vector<PageBox> kNoBoxes;
  for (const auto& [page, list] : pages) {
    const float extent = markdown::items_horizontal_extent(list.items);
    auto c = charts.find(page);
    const auto& boxes = c == charts.end() ? kNoBoxes : c->second;
    // Without chart boxes every item is outside them: no copy needed.
    std::vector<common::TextItem> outside_copy;
    if (!boxes.empty()) outside_copy = items_outside_regions(list.items, boxes);
    const auto& outside = boxes.empty() ? list.items : outside_copy;
    // Labels in a chart could pass for text columns, so the columns are counted on the items
    // outside the boxes, while `extent` is measured over all the page's items.
    const std::size_t columns = layout::detect_columns(outside, page, false).size();
    if (!boxes.empty()) log.debug("page {}: {} chart region(s) masked from table detection", page, boxes.size());
    const auto& page_rects = page_of(rects_by_page, page);
    const auto bands = split_page_into_bands(page, list.items, outside, boxes, page_rects,
                                             page_of(segments_by_page, page), clusterings);
    log.debug("page {}: {} bands (was_split={})", page, bands.bands.size(), bands.was_split);
    if (bands.chart_split) chart_splits[page] = *bands.chart_split;
    if (bands.split_ranges) split_ranges[page] = *bands.split_ranges;
    const PageCascadeInput in{page,   list.items, list.globals, bands,      boxes,       columns,
                              base,   extent,     edge_keys,    page_rects, clusterings, context.detector_memo};
    run_page_table_cascade(in, consumed, tables, bands.chart_split, detectors);
  }
  // The lent lists go back, and their room with them: on a page of tens of
  // thousands of items each holds as much as the items themselves.
  for (auto& [page, list] : pages) {
    // After this loop `main` is whole again, items taken by tables included; the coverage count
    // and the leftover pass both rely on that.
    for (std::size_t k = 0; k < list.items.size(); ++k) main[list.globals[k]] = std::move(list.items[k]);
    std::vector<common::TextItem>().swap(list.items);
  }

  PageBlocks image_blocks;
  for (const auto& it : images) {
    PlacedBlock b;
    b.markdown = "![Image: " + image_alt_text(it.text) + "](image)\n";
    // Needs the splits gathered in the cascade loop, so the image blocks are built only after it.
    if (auto s = chart_splits.find(it.page); s != chart_splits.end()) b.chart_split = s->second;
    b.y = it.y;
    b.x = it.x;
    b.x_end = it.x + it.width;
    image_blocks[it.page].push_back(std::move(b));
  }

  const StructRoles* roles = nullptr;
  if (context.struct_roles && !main.empty()) {
    std::size_t covered = 0;
    // An item is covered when it has a marked-content id and the tree gives that id a role on the
    // item's own page. Of 60 items, 30 covered give 0.5 and the roles are used; 29 give about 0.48
    // and the roles are dropped for the whole call.
    for (const auto& it : main) {
      if (!it.mcid) continue;
      auto p = context.struct_roles->find(it.page);
      if (p != context.struct_roles->end() && p->second.count(*it.mcid)) ++covered;
    }
    const float ratio = static_cast<float>(covered) / static_cast<float>(main.size());
    log.debug("structure tree coverage: {}/{} items ({:.0f}%)", covered, main.size(), ratio * 100.0f);
    if (ratio >= kMinStructCoverage) roles = &*context.struct_roles;
  }

  // Leftover text; pages that keep some; tables continued over the rest.
  std::vector<common::TextItem> leftover;
  std::vector<std::uint8_t> leftover_excluded;
  std::set<std::uint32_t> text_pages;
  // Pages with excluded items count as holding text from the start, so a page whose text was left
  // out is not mistaken for a table-only page.
  if (context.excluded_item_pages) text_pages = *context.excluded_item_pages;
  // The `min` keeps the unsigned difference from wrapping around.
  leftover.reserve(main.size() - std::min(main.size(), consumed.size()));
  for (std::size_t g = 0; g < main.size(); ++g) {
    if (consumed.count(g)) continue;
    // An item flagged as excluded still marks its page here, since the flags are applied only
    // after the tables are joined.
    text_pages.insert(main[g].page);
    leftover.push_back(std::move(main[g]));
    leftover_excluded.push_back(excluded[g]);
  }
  std::vector<common::TextItem>().swap(main);
  std::set<std::uint32_t> table_only;
  for (const auto& [page, blocks] : tables.blocks)
    if (!text_pages.count(page)) table_only.insert(page);
  join_continued_tables(tables, table_only);

  // Given flags settle the exclusion, and only byte 1 drops an item. Without them the page
  // grouping runs here, and the items it returns replace the leftover list.
  if (context.item_exclusion_flags) {
    std::vector<common::TextItem> kept;
    for (std::size_t i = 0; i < leftover.size(); ++i)
      if (leftover_excluded[i] != 1) kept.push_back(std::move(leftover[i]));
    leftover = std::move(kept);
  } else {
    leftover = layout::group_page_items(std::move(leftover), context.last_page).items;
  }

  std::set<std::uint32_t> table_pages;
  for (const auto& [page, blocks] : tables.blocks) table_pages.insert(page);
  const PageBoxMap layout_regions = regions_for_layout(charts, rects_by_page, segments_by_page, pages);
  PageLayoutPlan plan{context.page_layout_factors, table_pages, charts, layout_regions, image_boxes, chart_splits,
                      split_ranges};
  auto lines = lay_out_leftover(std::move(leftover), plan);

  if (options.remove_page_furniture) lines = furniture::strip_page_furniture(std::move(lines), context.last_page);

  std::set<std::uint32_t> split_pages;
  for (const auto& [page, r] : split_ranges) split_pages.insert(page);
  for (const auto& [page, s] : chart_splits) split_pages.insert(page);
  return convert::lines_to_markdown(std::move(lines), options, tables.blocks, image_blocks, charts, split_pages,
                                    roles, drawn_shapes_by_page(rects, segments, image_boxes), context.page_edges);
}

std::string render_items_upto(std::vector<common::TextItem> items, const MarkdownOptions& options,
                              const std::vector<common::PageRect>& rects, std::uint32_t last_page) {
  RenderContext context;
  context.last_page = last_page;
  return render_pages(std::move(items), options, rects, {}, context);
}

std::string render_items(std::vector<common::TextItem> items, const MarkdownOptions& options,
                         const std::vector<common::PageRect>& rects) {
  // An empty list leaves the last page at 0, and the driver then returns an empty text.
  std::uint32_t last = 0;
  for (const auto& it : items) last = std::max(last, it.page);
  return render_items_upto(std::move(items), options, rects, last);
}

std::optional<float> median_font_size(const std::vector<common::TextItem>& items) {
  std::vector<float> sizes;
  // NaN has to go before the sort, as it has no place in an ordering. Sizes 14, 9, 12, 10 sort to
  // 9, 10, 12, 14, and with n = 4 the values at positions 1 and 2 average to 11; with n = 3 the
  // value at position 1 is the median.
  for (const auto& it : items)
    if (!std::isnan(it.font_size)) sizes.push_back(it.font_size);
  if (sizes.empty()) return std::nullopt;
  common::sort_f32_asc(sizes);
  const std::size_t n = sizes.size();
  return n % 2 ? sizes[n / 2] : (sizes[n / 2 - 1] + sizes[n / 2]) / 2.0f;
}

}  // namespace folioscan::markdown
