// The cascade over one page's bands.
#include "folioscan/markdown/table_cascade.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>

#include "folioscan/common/float_orderings.h"
#include "folioscan/common/value_lists.h"
#include "folioscan/markdown/analysis/font_size_stats.h"
#include "folioscan/layout/column_detection.h"
#include "folioscan/markdown/chart_regions.h"
#include "folioscan/markdown/classify/classify.h"
#include "folioscan/markdown/markdown_log.h"
#include "folioscan/tables/detect_lines/detect_lines.h"
#include "folioscan/tables/detect_rects/detect_rects.h"
#include "folioscan/tables/hint_table.h"

namespace folioscan::markdown {
namespace {

using BandSet = std::unordered_set<std::size_t>;

// A structure-tree table takes at least this share of its band's items.
constexpr float kMinStructTableShare = 0.5f;

// A column none of whose cells holds text.
bool leaves_a_column_empty(const common::DetectedTable& t) {
  // The first row sets the width, and a shorter row counts as having no text in the columns it
  // lacks. Rows {"a", ""} and {"b", " "} leave column 1 empty, as blanks and tabs are not text. A
  // table without cells has no columns to test and gives false.
  const std::size_t columns = t.cells.empty() ? 0 : t.cells.front().size();
  for (std::size_t c = 0; c < columns; ++c) {
    const bool text = std::any_of(t.cells.begin(), t.cells.end(), [&](const std::vector<std::string>& row) {
      return c < row.size() && row[c].find_first_not_of(" \t") != std::string::npos;
    });
    if (!text) return true;
  }
  return false;
}

// Tables of one detector call that claim the same items, the best of them
// kept: the ruling-line detector may read two grids over one table's rules,
// and taking the first would leave the better one out.
std::vector<common::DetectedTable> apart_from_each_other(std::vector<common::DetectedTable> tables) {
  if (tables.size() < 2) return tables;
  return tables::detect_lines::select_non_overlapping(std::move(tables));
}

bool any_in(const std::vector<std::size_t>& positions, const BandSet& set) {
  if (set.empty()) return false;
  return std::any_of(positions.begin(), positions.end(), [&](std::size_t i) { return set.count(i) > 0; });
}

// One band's way through the detectors. The references are shared with the page's other bands,
// while `band_consumed` starts empty for each band. The two sets count differently:
// `band_consumed` holds band-local positions, `consumed` document-wide ones. An empty
// `band_consumed` is what lets the later, weaker detectors run.
struct BandRun {
  const PageCascadeInput& in;
  const PageRegion& band;
  ConsumedItems& consumed;
  PageTables& tables;
  const std::optional<ChartSplit>& chart_split;
  const TableDetectorSet& detectors;
  BandSet band_consumed;
  // Structure-tree tables too small a share of the band to go first, each
  // with every column holding text: one of them stands in for a detected
  // table over its items that leaves a column empty.
  std::vector<common::DetectedTable> tree_stand_ins;

  // Records the table unless it would take an item a table already took.
  // `sub` maps the detector's positions to band-local ones (nullptr: they
  // are band-local already). Returns the band-local positions taken.
  std::optional<std::vector<std::size_t>> take(common::DetectedTable table, const std::vector<std::size_t>* sub,
                                               const char* detector) {
    std::vector<std::size_t> local;
    for (std::size_t i : table.item_indices) {
      if (sub) {
        if (i >= sub->size()) continue;
        i = (*sub)[i];
      }
      local.push_back(i);
    }
    if (!tree_stand_ins.empty() && std::string_view(detector) != "structure-tree" && leaves_a_column_empty(table)) {
      const BandSet mine(local.begin(), local.end());
      const auto tree = std::find_if(tree_stand_ins.begin(), tree_stand_ins.end(),
                                     [&](const common::DetectedTable& t) { return any_in(t.item_indices, mine); });
      if (tree != tree_stand_ins.end()) {
        markdown::log::markdown().debug("page {}: structure-tree table over the {} table's items, which leaves a "
                                       "column empty",
                                       in.page, detector);
        table = std::move(*tree);
        tree_stand_ins.erase(tree);
        local = table.item_indices;
        detector = "structure-tree";
      }
    }
    // Goes from band-local to page-local to document-wide positions: with `band.item_indices` {4,
    // 7}, local position 1 is page item 7, and `page_globals[7]` is its place in the document.
    const auto globals = global_indices_of(local, nullptr, &band.item_indices, in.page_globals);
    if (takes_consumed_item(globals, consumed)) {
      markdown::log::markdown().debug("page {}: skipped {}x{} {} table over items already in a table", in.page,
                                     table.rows.size(), table.columns.size(), detector);
      return std::nullopt;
    }
    // Read before the table is moved away, for the log line after it.
    const std::size_t rows = table.rows.size(), columns = table.columns.size();
    // The items are marked as consumed only once the table has been recorded, so a refused table
    // leaves them to the later detectors and to the text.
    if (!record_page_table(tables, in.page, std::move(table), chart_split, detectors)) return std::nullopt;
    markdown::log::markdown().debug("page {}: recorded {}x{} {} table", in.page, rows, columns, detector);
    consumed.insert(globals.begin(), globals.end());
    return local;
  }

  // The gutters between the text columns of a band the side-by-side split
  // left whole, found once.
  std::optional<std::vector<float>> gutters;
  const std::vector<float>& column_gutters() {
    if (!gutters) {
      gutters.emplace();
      const auto spans = layout::detect_columns(band.items, in.page, false);
      // A gutter is the middle between one column's end and the next one's start: columns 50 to
      // 290 and 310 to 550 give 0.5 * (290 + 310) = 300. A single column gives an empty list,
      // which is kept as the answer as well.
      for (std::size_t k = 1; k < spans.size(); ++k) gutters->push_back(0.5f * (spans[k - 1].second + spans[k].first));
    }
    return *gutters;
  }

  // Marks items for this band's later steps only. The document-wide set is left alone, because a
  // step may set items aside that no table holds.
  void consume_band(const std::vector<std::size_t>& local) { band_consumed.insert(local.begin(), local.end()); }

  // The band items not yet taken in the band, with their band-local indices.
  std::pair<std::vector<common::TextItem>, std::vector<std::size_t>> untaken() const {
    std::pair<std::vector<common::TextItem>, std::vector<std::size_t>> g;
    for (std::size_t i = 0; i < band.items.size(); ++i)
      if (!band_consumed.count(i)) {
        g.first.push_back(band.items[i]);
        g.second.push_back(i);
      }
    return g;
  }

  // `index` maps positions in `items` to band-local ones, so the two must have equal length and
  // order.
  void vet(const std::vector<common::TextItem>& items, const std::vector<std::size_t>& index) {
    VettingContext ctx{in.bands.was_split, in.base_size, in.text_extent, in.page,   in.edge_keys,
                       band.item_indices,   in.page_globals, consumed,   tables,    chart_split,
                       detectors};
    // A split band is already one side of the page, so gutters are looked up only for a whole band
    // on a page where at least two columns were counted.
    if (!in.bands.was_split && in.column_count >= 2) ctx.column_gutters = column_gutters();
    ctx.small_print_base = in.document_base;
    // Judged over the whole page, since one band may hold too little text to show how the page
    // uses fixed-pitch type.
    ctx.fixed_pitch_sets_code_apart = classify::fixed_pitch_sets_code_apart_among(in.page_items);
    vet_heuristic_tables(ctx, items, index);
  }

  // Runs the detectors from the strongest evidence to the weakest: structure tree, rectangles,
  // rules, thin rectangles, hints, then the text alone. Each table goes through `take`, which
  // keeps an item from landing in two tables.
  void run() {
    const auto& items = band.items;
    // Items attached to a chart are set aside first. They make `band_consumed` non-empty, so such
    // a band skips the rule and hint steps and goes on to the borderless pass with its remaining
    // items.
    if (!in.chart_boxes.empty())
      for (std::size_t i = 0; i < items.size(); ++i)
        if (item_attached_to_box(items[i], in.chart_boxes)) band_consumed.insert(i);
    // The structure tree's tables, when the caller read the tree: one that
    // holds less than half of the band is a stray match, not the band's table.
    if (detectors.structure) {
      const auto n = static_cast<float>(std::max<std::size_t>(items.size(), 1));
      for (auto& t : detectors.structure(items, in.page)) {
        if (static_cast<float>(t.item_indices.size()) / n >= kMinStructTableShare) {
          if (auto local = take(std::move(t), nullptr, "structure-tree")) consume_band(*local);
        } else if (!t.cells.empty() && !leaves_a_column_empty(t)) {
          tree_stand_ins.push_back(std::move(t));
        }
      }
    }
    // Filled rectangles.
    auto rect = tables::detect_rects::detect_rect_tables(items, band.rects, in.page, in.clusterings);
    for (auto& t : rect.tables) {
      // Unlike the steps below, this one also runs when items are already set aside, so each table
      // is checked against them by itself.
      if (any_in(t.item_indices, band_consumed)) continue;
      if (auto local = take(std::move(t), nullptr, "rectangle")) consume_band(*local);
    }
    if (band_consumed.empty()) {
      // The fingerprint is built from the same arguments as the detector call. The two have to
      // change together, or a kept result could be returned for a different call.
      auto ruled = tables::take_or_detect(
          in.memo, in.page, items.size(), [&] { return tables::line_call_fingerprint(items, band.lines, in.page, true, true); },
          [&] { return tables::detect_lines::detect_line_tables(items, band.lines, in.page, true, true); });
      for (auto& t : apart_from_each_other(std::move(ruled)))
        if (auto local = take(std::move(t), nullptr, "ruling-line")) consume_band(*local);
    }
    // Rules drawn as thin rectangles (browsers paint each cell's border so)
    // are rules too, before the borderless pass reads the text alone.
    if (band_consumed.empty()) {
      auto thin = thin_rect_segments(band.rects, in.page);
      if (thin.size() >= kMinBandThinRules) {
        // The band's real rules are added after the count, so they complete a grid of thin
        // rectangles but do not help to reach the minimum.
        thin.insert(thin.end(), band.lines.begin(), band.lines.end());
        for (auto& t : apart_from_each_other(tables::detect_lines::detect_line_tables(items, thin, in.page, true, true)))
          if (auto local = take(std::move(t), nullptr, "thin-rule")) consume_band(*local);
        // Tried only when the grid over all thin rules gave no table that could be recorded.
        if (band_consumed.empty())
          for (auto& t : thin_rule_tables_apart(items, thin, in.page))
            if (auto local = take(std::move(t), nullptr, "thin-rule part")) consume_band(*local);
      }
    }
    if (band_consumed.empty()) {
      for (const auto& hint : rect.hints) {
        if (hint.rects.empty()) continue;
        std::vector<common::TextItem> sub_items;
        std::vector<std::size_t> sub;
        for (std::size_t i = 0; i < items.size(); ++i) {
          const auto& it = items[i];
          if (it.x >= hint.left - tables::kHintRegionMargin && it.x <= hint.right + tables::kHintRegionMargin &&
              it.y >= hint.bottom - tables::kHintRegionMargin && it.y <= hint.top + tables::kHintRegionMargin) {
            // `sub` remembers where each item of the region came from, as the hint detector
            // answers in positions within `sub_items`.
            sub_items.push_back(it);
            sub.push_back(i);
          }
        }
        if (auto t = detectors.hint(sub_items, hint.rects)) {
          // Every item of the region leaves the borderless pass, also those
          // the table did not use.
          if (take(std::move(*t), &sub, "hint")) consume_band(sub);
        }
      }
    }
    const bool none_yet = band_consumed.empty();
    if (none_yet && !rect.hints.empty()) {
      for (const auto& hint : rect.hints) {
        std::vector<common::TextItem> group;
        std::vector<std::size_t> index;
        // Only the height is tested here, so each hint cuts a strip across the band's full width.
        // The strip is set aside whether or not it gave a table, and the pass after the loop reads
        // only what lies outside the strips.
        for (std::size_t i = 0; i < items.size(); ++i)
          if (items[i].y >= hint.bottom - tables::kHintRegionMargin && items[i].y <= hint.top + tables::kHintRegionMargin) {
            group.push_back(items[i]);
            index.push_back(i);
          }
        vet(group, index);
        consume_band(index);
      }
      auto [rest, index] = untaken();
      vet(rest, index);
    } else if (none_yet) {
      // Nothing is set aside, so the band's own list is used without a copy and each position maps
      // to itself.
      std::vector<std::size_t> index(items.size());
      for (std::size_t i = 0; i < items.size(); ++i) index[i] = i;
      vet(items, index);
    } else {
      auto [rest, index] = untaken();
      vet(rest, index);
    }
    if (band.rects.size() < kColumnTableMaxRects && band.lines.size() < kColumnTableMaxSegments) {
      std::vector<std::size_t> all(items.size());
      for (std::size_t i = 0; i < items.size(); ++i) all[i] = i;
      // The last resort needs a band none of whose items is in a table. This asks the
      // document-wide set, because `band_consumed` also holds hint strips that gave no table and
      // does not hold what the borderless pass took.
      if (!takes_consumed_item(global_indices_of(all, nullptr, &band.item_indices, in.page_globals), consumed))
        if (auto t = detectors.column(items, in.page); t && !is_wrapped_prose_table(*t) && !is_index_columns_table(*t))
          take(std::move(*t), nullptr, "column");
    }
  }
};

}  // namespace

// Returns the size that table detection should take as body text. When enough of the page's text
// is set below the counted sizes, that is the most frequent of those small sizes, weighed by bytes
// of text; otherwise `base` comes back unchanged.
float page_table_base_size(const std::vector<common::TextItem>& items, float base) {
  // Written as a negation so that a NaN base is returned here too, as is a base already below the
  // counted sizes.
  if (!(base >= analysis::kMinCountedFontSize)) return base;
  std::uint64_t small = 0, counted = 0;
  std::map<std::int32_t, std::uint64_t> small_sizes;  // tenths of a point -> characters
  for (const auto& it : items) {
    const float size = it.font_size;
    if (size >= analysis::kMinCountedFontSize) {
      counted += it.text.size();
    } else if (size >= analysis::kMinBodyFontSize) {
      small += it.text.size();
      // Keys in tenths of a point put nearly equal sizes together: 7.96 and 8.04 both round to 80,
      // which is read back as 8.0.
      small_sizes[common::round_to_i32(size * 10.0f)] += it.text.size();
    }
  }
  // The test for zero is needed on its own: with no counted text the product is 0 as well, and 0 <
  // 0 would not return.
  if (small == 0 || small < kSmallBodyTextShare * counted) return base;
  const auto best = common::most_frequent_map_key(small_sizes);
  return best ? static_cast<float>(best->first) / 10.0f : base;
}

namespace {

// Joins each run of vertical pieces that continue one another (one column
// rule drawn a piece a row) into the first piece's slot; the others go.
// A browser draws a one-line row's piece shorter than a rule the line
// detector counts, which would leave that row outside the grid.
void join_column_rule_pieces(std::vector<LineSegment>& rules, const std::vector<bool>& vertical) {
  std::vector<std::size_t> order;
  // Pieces with non-finite coordinates are left out, as a NaN would break the ordering the sorts
  // need; they stay in `rules` untouched.
  for (std::size_t i = 0; i < rules.size(); ++i)
    if (vertical[i] && std::isfinite(rules[i].x1) && std::isfinite(rules[i].y1) && std::isfinite(rules[i].y2))
      order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rules[a].x1 < rules[b].x1; });
  std::vector<bool> gone(rules.size(), false);
  for (std::size_t k = 0; k < order.size();) {
    // The pieces at one x, bottom up.
    std::size_t end = k + 1;
    while (end < order.size() && rules[order[end]].x1 - rules[order[end - 1]].x1 <= kColumnPieceSlack) ++end;
    // Each piece was compared with its left neighbour, not with the first of the group, so a
    // column may in total be wider than the slack.
    std::vector<std::size_t> column(order.begin() + static_cast<std::ptrdiff_t>(k),
                                    order.begin() + static_cast<std::ptrdiff_t>(end));
    std::stable_sort(column.begin(), column.end(), [&](std::size_t a, std::size_t b) { return rules[a].y1 < rules[b].y1; });
    for (std::size_t c = 0; c < column.size();) {
      // Pieces reaching 0 to 10, 10 to 22 and 22 to 30 in slots 5, 3 and 8 become one rule from 0
      // to 30 in slot 3, the lowest slot, at the x of the bottom piece; slots 5 and 8 go.
      std::size_t slot = column[c], next = c + 1;
      const float bottom = rules[column[c]].y1;
      float top = rules[column[c]].y2;
      for (; next < column.size() && rules[column[next]].y1 <= top + kColumnPieceSlack; ++next) {
        // The maximum matters when a short piece lies within a longer one: it must not pull the
        // top back down.
        top = std::fmax(top, rules[column[next]].y2);
        slot = std::min(slot, column[next]);
      }
      for (std::size_t j = c; j < next; ++j) gone[column[j]] = column[j] != slot;
      rules[slot] = {rules[column[c]].x1, bottom, rules[column[c]].x1, top, rules[slot].page};
      c = next;
    }
    k = end;
  }
  // Closes the gaps in place. `kept` does not run ahead of `i`, so no unread rule is overwritten
  // and the order stays.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rules.size(); ++i)
    if (!gone[i]) rules[kept++] = rules[i];
  rules.resize(kept);
}

}  // namespace

std::vector<LineSegment> thin_rect_segments(const std::vector<common::PageRect>& rects, std::uint32_t page) {
  std::vector<LineSegment> out;
  std::vector<bool> vertical;
  for (const auto& r : rects) {
    if (r.page != page) continue;
    // A negative width or height means the rectangle was drawn backwards: x 100 with width -40
    // covers 60 to 100, so its left edge is 60.
    const float x = r.width < 0 ? r.x + r.width : r.x, y = r.height < 0 ? r.y + r.height : r.y;
    const float w = std::fabs(r.width), h = std::fabs(r.height);
    // A rectangle has to be thin one way and long the other; a dot or a filled box gives no rule.
    // The rule runs along the middle, so one at y 200 with height 1 lies at 200.5.
    if (w >= kThinRectMinLength && h < kThinRectMax) {
      out.push_back({x, y + h / 2, x + w, y + h / 2, page});
      vertical.push_back(false);
    } else if (w < kThinRectMax && h >= kThinRectMinLength) {
      out.push_back({x + w / 2, y, x + w / 2, y + h, page});
      vertical.push_back(true);
    }
  }
  join_column_rule_pieces(out, vertical);
  return out;
}

void run_page_table_cascade(const PageCascadeInput& page_in, ConsumedItems& consumed, PageTables& tables,
                            const std::optional<ChartSplit>& chart_split, const TableDetectorSet& detectors) {
  auto& log = markdown::log::markdown();
  // A copy, because the table base may be lowered for this page; `document_base` is then set to
  // the document's own size for the small-print check.
  PageCascadeInput in = page_in;
  in.base_size = page_table_base_size(in.page_items, page_in.base_size);
  if (in.base_size != page_in.base_size) {
    in.document_base = page_in.base_size;
    log.debug("page {}: text set below the counted sizes; table base {} -> {}", in.page, page_in.base_size,
              in.base_size);
  }
  for (const auto& band : in.bands.bands) {
    if (band.items.empty()) continue;
    BandRun run{in, band, consumed, tables, chart_split, detectors, {}, {}, {}};
    run.run();
  }
  // Items not attached to a chart, with their page-local positions.
  auto outside_charts = [&](const PageRegion& region) {
    std::pair<std::vector<common::TextItem>, std::vector<std::size_t>> out;
    for (std::size_t i = 0; i < region.items.size(); ++i)
      if (!item_attached_to_box(region.items[i], in.chart_boxes)) {
        out.first.push_back(region.items[i]);
        out.second.push_back(region.item_indices[i]);
      }
    return out;
  };
  // Does for page-wide tables what `take` does for a band's, with positions that `page_local` maps
  // straight to the page.
  auto record = [&](common::DetectedTable t, const std::vector<std::size_t>& page_local, const char* what) {
    const auto globals = global_indices_of(t.item_indices, &page_local, nullptr, in.page_globals);
    if (takes_consumed_item(globals, consumed)) {
      log.debug("page {}: skipped {}x{} {} table over items already in a table", in.page, t.rows.size(),
                t.columns.size(), what);
      return;
    }
    const std::size_t rows = t.rows.size(), columns = t.columns.size();
    if (record_page_table(tables, in.page, std::move(t), chart_split, detectors)) {
      log.debug("page {}: recorded {}x{} {} table", in.page, rows, columns, what);
      consumed.insert(globals.begin(), globals.end());
    }
  };
  // The steps from here on are fallbacks for the page as a whole, and each runs only while the
  // page has no recorded table.
  if (!tables.pages.count(in.page)) {
    const auto segments = thin_rect_segments(in.page_rects, in.page);
    if (segments.size() >= kMinThinRules) {
      auto [items, local] = outside_charts(whole_page_region(in.page, in.page_items, {}, {}));
      for (auto& t : apart_from_each_other(tables::detect_lines::detect_line_tables(items, segments, in.page, true, true)))
        record(std::move(t), local, "thin-rule");
      if (!tables.pages.count(in.page))
        for (auto& t : thin_rule_tables_apart(items, segments, in.page)) record(std::move(t), local, "thin-rule part");
    }
  }
  // A ruled table across the split's gutter (a float set over the columns
  // that the split did not see as across) has its rules and its cells in
  // different bands; the whole page holds them together.
  if (in.bands.was_split && !tables.pages.count(in.page) && !in.bands.merged.items.empty() &&
      !in.bands.merged.lines.empty()) {
    auto [items, local] = outside_charts(in.bands.merged);
    const auto& lines = in.bands.merged.lines;
    auto ruled = tables::take_or_detect(
        in.memo, in.page, items.size(), [&] { return tables::line_call_fingerprint(items, lines, in.page, true, true); },
        [&] { return tables::detect_lines::detect_line_tables(items, lines, in.page, true, true); });
    for (auto& t : apart_from_each_other(std::move(ruled))) record(std::move(t), local, "merged-band ruling-line");
  }
  // Asked again, since the ruling-line step just above may have recorded a table.
  if (in.bands.was_split && !tables.pages.count(in.page) && !in.bands.merged.items.empty()) {
    log.debug("page {}: merged-band retry ({} items, was_split={})", in.page, in.bands.merged.items.size(),
              in.bands.was_split);
    auto [items, local] = outside_charts(in.bands.merged);
    // Passed as the detector's flag to skip its body-font pass; it is set only on a page of
    // several columns without charts.
    const bool multi_column = in.column_count >= 2 && in.chart_boxes.empty();
    for (auto& t : detectors.heuristic(items, in.base_size, multi_column, in.text_extent)) {
      const std::size_t r = t.rows.size(), c = t.columns.size();
      // The hypotheses are tested before `record` moves them away. The parallel-prose test applies
      // only on pages with charts, the other two on all pages that get here.
      if (!in.chart_boxes.empty() && is_parallel_prose_table(t)) {
        log.debug("page {}: rejected {}x{} merged-band parallel-prose table hypothesis", in.page, r, c);
        continue;
      }
      if (is_running_header_table(items, t, in.edge_keys)) {
        log.debug("page {}: rejected {}x{} merged-band running header/footer table hypothesis", in.page, r, c);
        continue;
      }
      if (is_wrapped_prose_table(t) || is_index_columns_table(t)) {
        log.debug("page {}: rejected {}x{} merged-band wrapped-prose or index table hypothesis", in.page, r, c);
        continue;
      }
      record(std::move(t), local, "merged-band");
    }
  }
}

}  // namespace folioscan::markdown
