// The banded page layout.
//
// The input is bucketed by page once, in one pass, so that a document of many
// pages costs one pass over its items rather than one per page.
#include "folioscan/layout/banded_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/column_detection.h"
#include "folioscan/layout/image_flow.h"
#include "folioscan/layout/layout_log.h"
#include "folioscan/layout/layout_routines.h"
#include "folioscan/layout/line_order.h"
#include "folioscan/layout/multi_column.h"
#include "folioscan/layout/page_numbers.h"
#include "folioscan/layout/side_margins.h"
#include "folioscan/layout/single_column.h"
#include "folioscan/layout/y_bands.h"

namespace folioscan::layout {
namespace {

// Pages with fewer body items are never cut into bands.
constexpr std::size_t kMinBandedItems = 40;

using RtlCounts = layout::LetterCounts;

// Adds to whatever `n` already holds and never resets it, which lets the two-list is_rtl_dominant
// call it twice and compare the sums.
void count_rtl(const std::vector<common::TextItem>& items, RtlCounts& n) {
  for (const auto& it : items) layout::add_letter_counts(it.text, n);
}

// A box as the log shows it: coordinates truncated toward zero, saturating,
// a NaN as 0.
std::int64_t log_int(float v) {
  if (std::isnan(v)) return 0;
  // The limits sit just inside the range of std::int64_t (about 9.22e18), because casting a float
  // beyond that range is undefined. Infinities are caught here and on the next line too.
  if (v >= 9.2e18f) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9.2e18f) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

// "None" means the page has no chart entry, while an entry with an empty list gives "Some([])".
// lay_out_body treats the two cases differently, so the log keeps them apart. One box from (1.9,
// 2) to (30, 40) reads "Some([(1, 2, 30, 40)])".
std::string regions_text(const PageBoxes& charts, std::uint32_t page) {
  auto it = charts.find(page);
  if (it == charts.end()) return "None";
  std::string s = "Some([";
  for (std::size_t i = 0; i < it->second.size(); ++i) {
    const Box& b = it->second[i];
    s += fmt::format("{}({}, {}, {}, {})", i ? ", " : "", log_int(b.x0), log_int(b.y0), log_int(b.x1), log_int(b.y1));
  }
  return s + "])";
}

void append(std::vector<TextLine>& out, std::vector<TextLine> lines) {
  for (auto& l : lines) out.push_back(std::move(l));
}

// Appends the page's lines through exactly one of three routes: the split around an image,
// horizontal bands, or plain column grouping. `body` and `input` hold pointers into `page_items`,
// so that vector may be moved only once no later step reads them.
void lay_out_body(std::uint32_t page, std::vector<common::TextItem> page_items, const PageRatios& ratios,
                  const PageSet& no_xy_cut_pages, const PageBoxes& charts, const PageBoxes& images,
                  std::vector<TextLine>& out) {
  auto& log = layout::log::layout();
  ItemRefs body;
  // Items recognised as page numbers are kept out of `body` so they don't affect this column
  // detection or the band threshold. They stay in `page_items` and are still grouped into lines.
  for (const auto& it : page_items)
    if (!margin_page_number(it)) body.push_back(&it);
  const bool rtl_page = is_rtl_dominant(page_items);
  const auto r = ratios.find(page);
  const float ratio = r == ratios.end() ? kDefaultPageWordGapRatio : r->second;
  const bool no_xy_cut = no_xy_cut_pages.count(page) > 0;
  const auto chart = charts.find(page);
  // The presence of an entry decides, not its contents: a page listed with no boxes also skips the
  // image split and the bands.
  const bool chart_aware = chart != charts.end();
  // Without a chart entry the whole-page columns serve both the image test
  // and the grouping.
  std::vector<ColumnSpan> cols;
  if (!chart_aware) {
    cols = detect_layout_columns(body, page, no_xy_cut);
    auto img = images.find(page);
    if (img != images.end()) {
      // front() on an empty vector is undefined, so 0 is passed when no columns were found.
      const float boundary = cols.empty() ? 0.0f : cols.front().second;
      if (auto flow = reading_order::image_flow_split(page_items, img->second, cols.size() == 2, boundary)) {
        log.debug("page {}: image-anchored region graph split={:.1f} y=[{:.1f}..{:.1f}]", page, flow->split,
                  flow->bottom, flow->top);
        // This empties `page_items` and leaves the pointers in `body` stale, so the branch must
        // return without falling through to the band or column steps.
        for (auto& node : split_image_anchored_regions(std::move(page_items), flow->split, flow->bottom, flow->top)) {
          log.debug("page {}: region node {} items={}", page, region_kind_name(node.kind), node.items.size());
          append(out, group_single_column(std::move(node.items), ratio, rtl_page));
        }
        return;
      }
    }
  }
  // The level is tested first so that regions_text builds its string only when it will be logged.
  if (log.should_log(spdlog::level::debug))
    log.debug("page {}: grouping chart-aware={} regions={}", page, chart_aware, regions_text(charts, page));
  if (chart_aware) {
    if (chart->second.empty()) {
      cols = detect_columns(body, page, no_xy_cut);
    } else {
      // Items inside a chart box have no say in where the columns lie, but they are still grouped
      // with the rest below.
      ItemRefs input;
      for (const auto& it : page_items)
        if (item_outside_boxes(chart->second, it)) input.push_back(&it);
      cols = detect_columns(input, page, no_xy_cut);
    }
  }
  // A body of 39 items goes straight to column grouping. `page_items` is not moved into this call,
  // since an empty result falls through to the grouping below, which needs it.
  if (!chart_aware && body.size() >= kMinBandedItems) {
    if (auto lines = layout_y_bands(page, page_items, body, cols, ratio, rtl_page, no_xy_cut)) {
      append(out, std::move(*lines));
      return;
    }
  }
  if (cols.size() <= 1)
    append(out, group_single_column(std::move(page_items), ratio, rtl_page));
  else
    append(out, group_multi_column(std::move(page_items), cols, ratio, page, false, rtl_page));
}

// The body first, then what is left of its side margins, as lines of their
// own.
void lay_out_page(std::uint32_t page, std::vector<common::TextItem> page_items, std::vector<common::TextItem> margin,
                  const PageRatios& ratios, const PageSet& no_xy_cut_pages, const PageBoxes& charts,
                  const PageBoxes& images, std::vector<TextLine>& out) {
  // Must be read before `page_items` is moved away. The margin lines take the direction of the
  // body, not one judged from their own few items.
  const bool rtl_page = is_rtl_dominant(page_items);
  lay_out_body(page, std::move(page_items), ratios, no_xy_cut_pages, charts, images, out);
  if (margin.empty()) return;
  layout::log::layout().debug("page {}: {} side-margin items laid out apart", page, margin.size());
  const auto r = ratios.find(page);
  append(out, group_single_column(std::move(margin), r == ratios.end() ? kDefaultPageWordGapRatio : r->second,
                                  rtl_page));
}

}  // namespace

bool is_rtl_dominant(const std::vector<common::TextItem>& items) {
  RtlCounts n;
  count_rtl(items, n);
  // A tie is not right-to-left: 5 against 5 gives false, as does a list without letters.
  return n.rtl > 0 && n.rtl > n.other;
}

// Judges both lists as one text. With 10 right-to-left and 2 other letters in the first and 20
// others in the second, 10 against 22 gives false.
bool is_rtl_dominant(const std::vector<common::TextItem>& first, const std::vector<common::TextItem>& second) {
  RtlCounts n;
  count_rtl(first, n);
  count_rtl(second, n);
  return n.rtl > 0 && n.rtl > n.other;
}

// Puts each item into one of four groups, keeping input order within each. Items exactly at `top`
// or `bottom` count as beside the image, and there the item's centre decides the side: with a
// split of 300, x 280 and width 60 give 310, so right.
std::vector<RegionNode> split_image_anchored_regions(std::vector<common::TextItem> page_items, float split, float bottom,
                                                     float top) {
  std::vector<common::TextItem> above, below, left, right;
  for (auto& it : page_items) {
    const float b = extractor::line_key(it);
    if (b > top) above.push_back(std::move(it));
    else if (b < bottom) below.push_back(std::move(it));
    else if (it.x + 0.5f * extractor::effective_item_width(it) < split) left.push_back(std::move(it));
    else right.push_back(std::move(it));
  }
  // Only the text beside the image sets the reading order of the two columns; full-width text
  // above or below has no influence.
  const bool rtl = is_rtl_dominant(left, right);
  std::vector<RegionNode> nodes;
  auto add = [&](std::vector<common::TextItem>& v, RegionKind k) {
    // Empty groups leave no node, so callers get between zero and four.
    if (!v.empty()) nodes.push_back({std::move(v), k});
  };
  add(above, RegionKind::FullWidth);
  add(rtl ? right : left, RegionKind::Column);
  add(rtl ? left : right, RegionKind::Column);
  add(below, RegionKind::FullWidth);
  return nodes;
}

std::vector<TextLine> group_banded_layout(std::vector<common::TextItem> items, const PageRatios& word_gap_ratios,
                                          const PageSet& no_xy_cut_pages, const PageBoxes& chart_regions,
                                          const PageBoxes& image_regions, bool strip_page_numbers) {
  std::vector<TextLine> out;
  if (items.empty()) return out;
  if (strip_page_numbers) {
    // The highest page number over all items has to be found before `items` is moved into the call
    // below.
    std::uint32_t last_page = 0;
    for (const auto& it : items) last_page = std::max(last_page, it.page);
    items = group_page_items(std::move(items), last_page).items;
  }
  // An ordered map lays pages out by ascending number whatever the input order, while items within
  // a page keep theirs.
  std::map<std::uint32_t, std::vector<common::TextItem>> pages;
  for (auto& it : items) pages[it.page].push_back(std::move(it));
  // Only moved-from items remain, so their storage is released before the layout starts.
  items.clear();
  items.shrink_to_fit();
  for (auto& [page, page_items] : pages) {
    // Has to run before `page_items` is moved on the next line.
    std::vector<common::TextItem> margin = take_side_margin_items(page_items);
    lay_out_page(page, std::move(page_items), std::move(margin), word_gap_ratios, no_xy_cut_pages, chart_regions,
                 image_regions, out);
  }
  return out;
}

// With no image boxes given, the split around an image never applies here.
std::vector<TextLine> run_banded_layout(std::vector<common::TextItem> items, const PageRatios& word_gap_ratios,
                                        const PageSet& no_xy_cut_pages, const PageBoxes& chart_regions) {
  return group_banded_layout(std::move(items), word_gap_ratios, no_xy_cut_pages, chart_regions, {}, false);
}

// With no chart entries, every page may be cut into bands if it has enough body items.
std::vector<TextLine> run_banded_layout_stripped(std::vector<common::TextItem> items, const PageRatios& word_gap_ratios,
                                                 const PageSet& no_xy_cut_pages) {
  return group_banded_layout(std::move(items), word_gap_ratios, no_xy_cut_pages, {}, {}, true);
}

}  // namespace folioscan::layout
