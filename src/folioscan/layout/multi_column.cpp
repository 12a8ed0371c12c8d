// Multi-column layout: the driver. Items are dealt to their columns (the
// lines across them kept apart), grouped into lines per column, and read in
// newspaper or tabular order as the evidence says; each rule lives in a file
// of its own.
#include "folioscan/layout/multi_column.h"

#include <algorithm>
#include <string>
#include <utility>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/layout/foot_notes.h"
#include "folioscan/layout/gutter_cut_rows.h"
#include "folioscan/layout/item_measures.h"
#include "folioscan/layout/layout_log.h"
#include "folioscan/layout/newspaper_evidence.h"
#include "folioscan/layout/newspaper_order.h"
#include "folioscan/layout/side_by_side_runs.h"
#include "folioscan/layout/single_column.h"
#include "folioscan/layout/spanning_mask.h"
#include "folioscan/layout/tabular_order.h"
#include "folioscan/layout/words_run_on.h"

namespace folioscan::layout {
namespace {

// An item over this share of a column's width, or this many points of it,
// lies in that column; one in two columns runs across them.
constexpr float kColumnOverlapShare = 0.1f;
constexpr float kColumnOverlapPoints = 20.0f;

}  // namespace

std::vector<TextLine> group_multi_column(std::vector<common::TextItem> items, const std::vector<ColumnSpan>& columns,
                                         float word_gap_ratio, std::uint32_t page, bool force_newspaper,
                                         bool rtl_page) {
  const auto mask = spanning_mask(items, columns);
  auto& log = layout::log::layout();
  const std::size_t masked = static_cast<std::size_t>(std::count(mask.begin(), mask.end(), true));
  if (masked > 0) log.debug("page {}: pre-masked {} spanning-line items", page, masked);
  std::vector<common::TextItem> spanning;
  std::vector<std::vector<common::TextItem>> per_column(columns.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    common::TextItem& it = items[i];
    if (mask[i]) {
      spanning.push_back(std::move(it));
      continue;
    }
    const float l = it.x, r = item_right(it);
    std::size_t hits = 0, best = 0;
    float best_overlap = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const float cw = columns[c].second - columns[c].first;
      const float ov = std::max(0.0f, std::min(r, columns[c].second) - std::max(l, columns[c].first));
      hits += ov > kColumnOverlapShare * cw || ov > kColumnOverlapPoints;
      if (ov > best_overlap) {
        best_overlap = ov;
        best = c;
      }
    }
    if (hits >= 2) spanning.push_back(std::move(it));
    else per_column[best].push_back(std::move(it));
  }
  if (log.should_log(spdlog::level::debug)) {
    log.debug("page {}: {} columns, {} spanning items", page, columns.size(), spanning.size());
    for (std::size_t c = 0; c < columns.size(); ++c)
      log.debug("  col {}: x=[{:.0f}..{:.0f}] {} items", c, columns[c].first, columns[c].second, per_column[c].size());
  }
  if (log.should_log(spdlog::level::trace))
    for (std::size_t c = 0; c < columns.size(); ++c)
      for (const auto& it : per_column[c]) {
        const std::u32string t = extractor::chars::to_u32(it.text);
        log.trace("  col {} <- x={:7.1f} y={:7.1f} {}", c, it.x, it.y, extractor::chars::to_utf8(t.substr(0, 60)));
      }
  std::vector<std::vector<TextLine>> col_lines;
  col_lines.reserve(columns.size());
  for (auto& c : per_column) col_lines.push_back(group_single_column(std::move(c), word_gap_ratio, rtl_page));
  auto span_lines = group_single_column(std::move(spanning), word_gap_ratio, rtl_page);
  const bool prose = prose_columns(col_lines, columns);
  const bool newspaper = force_newspaper || is_newspaper_layout(col_lines, columns) ||
                         mostly_full_columns(col_lines, columns) || prose || no_shared_rows(col_lines) ||
                         words_run_on_down_columns(col_lines) || sentences_run_on_down_columns(col_lines);
  log.debug("page {}: layout={}", page, newspaper ? "newspaper" : "tabular");
  // Blocks side by side inside a column (a figure's sub-captions) are read
  // one after the other, as the columns are.
  if (newspaper) {
    if (!force_newspaper) take_rows_cut_at_the_gutter(col_lines, span_lines, rtl_page);
    take_foot_notes(col_lines, span_lines);
    auto lines = newspaper_order(std::move(col_lines), std::move(span_lines), force_newspaper, rtl_page, prose);
    return rtl_page ? lines : read_side_by_side_runs(std::move(lines));
  }
  return tabular_order(std::move(col_lines), std::move(span_lines), rtl_page);
}

}  // namespace folioscan::layout
