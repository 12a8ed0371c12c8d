// Tables ruled with horizontal rules only: columns read from the text, and
// several independent stacks of rules on one page.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "folioscan/tables/cell_text.h"
#include "folioscan/tables/detect_lines/detect_lines_internal.h"
#include "folioscan/tables/detect_lines/rule_indexes.h"
#include "folioscan/tables/detect_rects/detect_rects.h"
#include "folioscan/tables/rtl_cells.h"
#include "folioscan/tables/shared_routines.h"

namespace folioscan::tables::detect_lines {
namespace {

constexpr float kMinTableWidth = 100.0f;
constexpr float kStackOverlap = 2.0f;
constexpr std::size_t kMaxTextRows = 80;
// A line that lies less than this share of its type size under the row
// above (under a line pitch) is a wrapped stub label's second line.
constexpr float kWrappedLineDrop = 0.9f;
// Overlapping stacks each rerun the detector over the whole page; more than
// this many would make the page quadratic.
constexpr std::size_t kMaxOverlappingStacks = 64;

bool has_digit(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Right-to-left cells in visual order, others as given: line by line, left
// to right.
std::string cell_string(const std::vector<const common::TextItem*>& refs) {
  std::vector<IndexedItem> entries;
  for (std::size_t i = 0; i < refs.size(); ++i) entries.emplace_back(i, refs[i]);
  if (items_text_mostly_rtl(entries)) tables::sort_indexed_items_visual_order(entries);
  std::vector<const common::TextItem*> ordered;
  for (const auto& e : entries) ordered.push_back(e.second);
  return cell_text::join_items_text(ordered);
}

// Each entry's centre for placing it in a column: that of the whole word
// when the entry is a piece of one (a run cut where an underline starts), so
// that a header over several columns is not dealt out piece by piece.
// `entries` run left to right.
std::vector<float> word_centres(const std::vector<ItemEntry>& entries) {
  std::vector<float> centres(entries.size());
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i + 1;
    while (j < entries.size() && is_piece_of_word(*entries[j - 1].second, *entries[j].second)) ++j;
    const auto& last = *entries[j - 1].second;
    const float centre = 0.5f * (entries[i].second->x + last.x + std::fmax(last.width, 0.0f));
    for (std::size_t k = i; k < j; ++k) centres[k] = centre;
    i = j;
  }
  return centres;
}

}  // namespace

std::optional<common::DetectedTable> text_column_rule_grid(const std::vector<common::TextItem>& items, std::uint32_t page,
                                                   const std::vector<RuleLine>& horizontal,
                                                   const std::vector<RuleLine>& vertical) {
  const auto merged = merge_collinear_rules(horizontal);
  if (merged.size() < 4 || is_evenly_spaced(merged)) return std::nullopt;
  auto sorted = rule_positions(merged);
  std::stable_sort(sorted.begin(), sorted.end(), [](float a, float b) { return total_less(b, a); });
  std::vector<float> ys;
  for (float y : sorted)
    if (ys.empty() || !(std::fabs(ys.back() - y) <= kAcross)) ys.push_back(y);
  std::vector<float> gaps;
  for (std::size_t i = 0; i + 1 < ys.size(); ++i) gaps.push_back(ys[i] - ys[i + 1]);
  std::sort(gaps.begin(), gaps.end(), total_less);
  if (!gaps.empty()) {
    const float median = gaps[gaps.size() / 2];
    if (median > 0 && gaps.back() > 2.5f * median) return std::nullopt;
  }
  for (std::size_t i = 0; i + 3 < ys.size(); ++i) {
    const float g[3] = {ys[i] - ys[i + 1], ys[i + 1] - ys[i + 2], ys[i + 2] - ys[i + 3]};
    const float mean = (g[0] + g[1] + g[2]) / 3.0f;
    float sq = 0;
    for (float v : g) sq += (v - mean) * (v - mean);
    if (mean > 0.1f && std::sqrt(sq / 3.0f) / mean < 0.02f) return std::nullopt;
  }
  const RuleBox b = rule_box(merged);
  const float width = b.right - b.left;
  if (!(width >= kMinTableWidth)) return std::nullopt;
  const float top = ys.front(), bottom = ys.back();
  std::vector<float> vx;
  for (const auto& v : vertical)
    if (rule_touches_box(v, b.left, b.right, bottom, top)) vx.push_back(v.position);
  if (detect_rects::merge_close_edges(std::move(vx), kEdgeSnap).size() > 1) return std::nullopt;
  if (std::count_if(merged.begin(), merged.end(), [&](const RuleLine& r) { return r.end - r.start >= 0.8f * width; }) < 2)
    return std::nullopt;
  // Running text between two of the rules (a heading and its paragraph
  // between a head rule and a table's top rule) parts them into stacks,
  // which the other hypotheses read apart.
  RuleGroup stack = merged;
  std::stable_sort(stack.begin(), stack.end(),
                   [](const RuleLine& a, const RuleLine& c) { return total_less(c.position, a.position); });
  if (split_rule_stack(stack, items, page).size() > 1) return std::nullopt;
  const auto rows = group_items_into_rows(items, merged, page);
  if (rows.size() < 3 || rows.size() > 30 || rows.size() > 2 * ys.size() + 2) return std::nullopt;
  // A caption between the rules: the page's rules hold more than one table's
  // frame (a head rule over a caption over a booktabs top rule), which the
  // stacks cut at the caption read apart.
  for (const auto& r : rows) {
    std::vector<std::size_t> in_order;
    for (const auto& e : r.entries) in_order.push_back(e.first);
    std::sort(in_order.begin(), in_order.end());
    if (starts_table_caption(in_order, items)) return std::nullopt;
  }
  std::vector<float> starts;
  for (const auto& r : rows) {
    auto s = column_starts(r.entries);
    if (s.size() >= starts.size()) starts = std::move(s);
  }
  if (starts.size() < 4 || starts.size() > 25 || !(starts.back() - starts.front() >= 0.6f * width)) return std::nullopt;
  const std::size_t threshold = (3 * starts.size() + 3) / 4;
  std::size_t covering = 0;
  for (const auto& r : rows) {
    std::set<std::size_t> cols;
    for (const auto& e : r.entries)
      if (auto c = nearest_column_start(*e.second, starts)) cols.insert(*c);
    if (cols.size() >= threshold) ++covering;
  }
  if (covering < 2) return std::nullopt;
  std::vector<float> edges{std::fmin(b.left, starts.front())};
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) edges.push_back((starts[i] + starts[i + 1]) * 0.5f);
  edges.push_back(std::fmax(b.right, starts.back()));
  CellGrid cells(rows.size(), std::vector<std::string>(starts.size()));
  std::vector<std::size_t> indices;
  const auto keys = row_keys(rows);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<const common::TextItem*> previous(starts.size(), nullptr);
    for (const auto& [index, item] : rows[i].entries) {
      if (rotated_item_spans_edges(*item, keys, true, i)) continue;
      const std::size_t k = *nearest_column_start(*item, starts);
      cell_text::push_item_text(cells[i][k], previous[k], *item, trimmed(item->text));
      indices.push_back(index);
    }
  }
  sort_unique(indices);
  std::size_t numeric = 0, non_empty = 0;
  for (std::size_t i = 1; i < cells.size(); ++i)
    for (const auto& c : cells[i]) {
      if (!c.empty()) ++non_empty;
      if (has_digit(c)) ++numeric;
    }
  if (numeric < std::min<std::size_t>(starts.size(), 3) || 4 * numeric < std::max<std::size_t>(non_empty, 1))
    return std::nullopt;
  return new_detected_table(std::move(edges), keys, std::move(cells), std::move(indices));
}

std::optional<common::DetectedTable> refine_segment_grid_rows(const std::vector<common::TextItem>& items,
                                                      const std::vector<RuleLine>& stack, std::uint32_t page,
                                                      const common::DetectedTable& table) {
  return refine_segment_grid_rows(ItemsByY(items, page), stack, table);
}

std::optional<common::DetectedTable> refine_segment_grid_rows(const ItemsByY& index, const std::vector<RuleLine>& stack,
                                                      const common::DetectedTable& table) {
  const std::uint32_t page = index.page();
  const std::size_t cols = table.columns.empty() ? 0 : table.columns.size() - 1;
  if (cols <= 1) return std::nullopt;
  auto rows = group_items_into_rows(index, stack);
  const std::size_t physical = table.cells.size();
  if (!(physical < rows.size() && rows.size() <= kMaxTextRows)) return std::nullopt;
  // A stub label wrapped in a narrow column stays one row with its figures,
  // a wrapped header one row with its labels.
  if (stack.size() >= 3) {
    rows = join_wrapped_stub_rows(rows, stack[1].position, kWrappedLineDrop);
    rows = join_offset_header_lines(std::move(rows), stack[1].position, kWrappedLineDrop);
  }
  std::vector<std::vector<std::vector<const common::TextItem*>>> grid(rows.size(),
                                                              std::vector<std::vector<const common::TextItem*>>(cols));
  std::vector<std::size_t> indices;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto centres = word_centres(rows[r].entries);
    for (std::size_t e = 0; e < rows[r].entries.size(); ++e) {
      const auto& [index, item] = rows[r].entries[e];
      const float centre = centres[e];
      for (std::size_t c = 0; c < cols; ++c)
        if (table.columns[c] - kAcross <= centre && centre <= table.columns[c + 1] + kAcross) {
          grid[r][c].push_back(item);
          indices.push_back(index);
          break;
        }
    }
  }
  CellGrid cells;
  for (auto& row : grid) {
    std::vector<std::string> texts;
    for (const auto& cell : row) texts.push_back(cell_string(cell));
    cells.push_back(std::move(texts));
  }
  const std::size_t need = std::max<std::size_t>((cols + 1) / 2, 2);
  std::size_t dense = 0;
  for (const auto& row : cells)
    if (static_cast<std::size_t>(std::count_if(row.begin(), row.end(), [](const std::string& s) { return !s.empty(); })) >= need)
      ++dense;
  if (dense <= 2 || 2 * dense < rows.size()) return std::nullopt;
  sort_unique(indices);
  log().debug("detect_lines p{}: refined segment grid from {} physical rows to {} text rows ({} dense)", page, physical,
              rows.size(), dense);
  std::vector<float> keys;
  for (const auto& r : rows) keys.push_back(r.key);
  return new_detected_table(table.columns, std::move(keys), std::move(cells), std::move(indices));
}

// Whether some two boxes overlap vertically by more than kStackOverlap: the
// boxes by bottom, each against the highest top below it.
bool stacks_overlap(std::vector<RuleBox> boxes) {
  std::stable_sort(boxes.begin(), boxes.end(), [](const RuleBox& a, const RuleBox& b) { return total_less(a.bottom, b.bottom); });
  float top = -INFINITY;
  for (const auto& b : boxes) {
    if (std::fmin(top, b.top) - b.bottom > kStackOverlap) return true;
    top = std::fmax(top, b.top);
  }
  return false;
}

std::vector<common::DetectedTable> recover_independent_grids(const std::vector<common::TextItem>& items, std::uint32_t page,
                                                     const std::vector<RuleLine>& horizontal) {
  const auto merged = merge_collinear_rules(horizontal);
  const ItemsByY index(items, page);
  std::vector<RuleGroup> stacks;
  for (const auto& group : group_rules_by_extent(merged))
    for (auto& s : split_rule_stack(group, index))
      if (s.size() >= 3) stacks.push_back(std::move(s));
  if (stacks.size() < 2) return {};
  std::vector<RuleBox> boxes;
  for (const auto& s : stacks) boxes.push_back(rule_box(s));
  const bool disjoint = !stacks_overlap(boxes);
  // Overlapping stacks each run the detector over the whole page.
  if (!disjoint && stacks.size() > kMaxOverlappingStacks) {
    log().debug("detect_lines p{}: {} overlapping rule stacks exceed the limit of {}, no independent grids", page,
                stacks.size(), kMaxOverlappingStacks);
    return {};
  }
  // The rules by position, so each stack finds its own segments.
  std::vector<std::size_t> by_position;
  for (std::size_t i = 0; i < horizontal.size(); ++i)
    if (!std::isnan(horizontal[i].position)) by_position.push_back(i);
  std::stable_sort(by_position.begin(), by_position.end(),
                   [&](std::size_t a, std::size_t b) { return horizontal[a].position < horizontal[b].position; });
  std::vector<common::DetectedTable> found;
  for (std::size_t si = 0; si < stacks.size(); ++si) {
    const RuleBox& b = boxes[si];
    auto first = std::lower_bound(by_position.begin(), by_position.end(), b.bottom - kAcross,
                                  [&](std::size_t i, float v) { return horizontal[i].position < v; });
    std::vector<std::size_t> own;
    for (auto r = first; r != by_position.end() && horizontal[*r].position <= b.top + kAcross; ++r)
      if (horizontal[*r].start >= b.left - kAlong && horizontal[*r].end <= b.right + kAlong) own.push_back(*r);
    std::sort(own.begin(), own.end());  // page order, as the detector saw them
    std::vector<common::PageLine> segments;
    for (std::size_t i : own) {
      const auto& r = horizontal[i];
      segments.push_back({r.start, r.position, r.end, r.position, page});
    }
    std::vector<common::DetectedTable> tables;
    if (disjoint) {
      std::vector<common::TextItem> subset;
      std::vector<std::size_t> origin;
      for (std::size_t i : index.closed(b.bottom - kAcross, b.top + kAcross)) {
        const auto& it = items[i];
        const float centre = it.x + std::fmax(it.width, 0.0f) * 0.5f;
        if (centre >= b.left - kAlong && centre <= b.right + kAlong) {
          subset.push_back(it);
          origin.push_back(i);
        }
      }
      tables = detect_line_tables(subset, segments, page, false, false);
      for (auto& t : tables)
        for (auto& idx : t.item_indices) idx = origin[idx];
    } else {
      tables = detect_line_tables(items, segments, page, false, false);
    }
    for (auto& t : tables) {
      if (auto refined = refine_segment_grid_rows(index, stacks[si], t)) t = std::move(*refined);
      found.push_back(std::move(t));
    }
  }
  auto kept = select_non_overlapping(std::move(found));
  if (kept.size() < 2) return {};
  log().debug("detect_lines p{}: recovered {} independent horizontal-segment grids", page, kept.size());
  return kept;
}

}  // namespace folioscan::tables::detect_lines
