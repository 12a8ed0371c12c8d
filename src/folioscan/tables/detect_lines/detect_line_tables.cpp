// The detector's entry: rules of the page, the alternative hypotheses, and
// the ruled grid (rows from horizontal rules, columns from vertical rules or
// from the ends of horizontal ones).
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "folioscan/tables/detect_heuristic/contents_classification.h"
#include "folioscan/tables/detect_lines/connected_grids.h"
#include "folioscan/tables/detect_lines/detect_lines_internal.h"
#include "folioscan/tables/detect_lines/open_grid_edges.h"
#include "folioscan/tables/detect_lines/rule_indexes.h"
#include "folioscan/tables/detect_rects/detect_rects.h"

namespace folioscan::tables::detect_lines {
namespace {

namespace dr = detect_rects;

constexpr std::size_t kMaxColumnEdges = 21;
// A tall page of a ledger or a register rules thousands of rows; past this
// many the rules are a drawing's hatching, not a table.
constexpr std::size_t kMaxRowEdges = 20'000;
constexpr float kColumnEndSnap = 5.0f;
// A side of a closed frame may stop this share of the table short.
constexpr float kClosedSlack = 0.1f;


std::vector<float> columns_from_horizontal_segments(const std::vector<RuleLine>& horizontal) {
  std::vector<float> ends;
  for (const auto& r : horizontal) {
    ends.push_back(r.start);
    ends.push_back(r.end);
  }
  auto xs = dr::merge_close_edges(std::move(ends), kColumnEndSnap);
  if (xs.size() <= 2) return {};
  std::unordered_set<std::int32_t> heights;
  rule_position_keys(horizontal, heights);
  const std::size_t rows = heights.size();
  if (rows <= 1) return {};
  const std::size_t need = (rows + 1) / 2;
  // Rules sorted by each end so every x looks only at the ends near it.
  std::vector<std::pair<float, std::int32_t>> by_end;
  // A NaN end is near no x; leaving it out also keeps the sort a strict order.
  for (const auto& r : horizontal) {
    if (!std::isnan(r.start)) by_end.emplace_back(r.start, rule_position_key(r));
    if (!std::isnan(r.end)) by_end.emplace_back(r.end, rule_position_key(r));
  }
  std::sort(by_end.begin(), by_end.end());
  std::vector<float> kept;
  for (float x : xs) {
    auto lo = std::upper_bound(by_end.begin(), by_end.end(), x - kColumnEndSnap,
                               [](float v, const auto& e) { return v < e.first; });
    std::set<std::int32_t> seen;
    for (auto it = lo; it != by_end.end() && it->first < x + kColumnEndSnap; ++it)
      if (std::fabs(it->first - x) < kColumnEndSnap) seen.insert(it->second);
    if (seen.size() >= need) kept.push_back(x);
  }
  return kept.size() >= 3 ? kept : std::vector<float>{};
}

struct Hypotheses {
  std::vector<common::DetectedTable> alternatives;
  std::vector<common::DetectedTable> independent_grids;
};

void run_segment_grids(const std::vector<common::TextItem>& items, std::uint32_t page, const PageRules& rules,
                       Hypotheses& h) {
  if (auto t = text_column_rule_grid(items, page, rules.horizontal, rules.vertical)) h.alternatives.push_back(*t);
  const auto merged = merge_collinear_rules(rules.horizontal);
  const auto joined_vertical = merge_collinear_rules(rules.vertical);
  const ItemsByY index(items, page);
  for (const auto& group : group_rules_by_extent(merged))
    for (auto& stack : split_rule_stack(group, index))
      if (stack.size() >= 3)
        if (auto t = grid_from_rule_group(items, merged, joined_vertical, page, std::move(stack)))
          h.alternatives.push_back(std::move(*t));
  if (rules.vertical.size() <= 1) {
    auto grids = recover_independent_grids(items, page, rules.horizontal);
    if (!grids.empty()) {
      h.alternatives.insert(h.alternatives.end(), grids.begin(), grids.end());
      h.independent_grids = std::move(grids);
    }
  }
}

// Removes the tables that share an item with any claimed table.
void drop_sharing(std::vector<common::DetectedTable>& tables, const std::vector<common::DetectedTable>& claimed) {
  std::unordered_set<std::size_t> taken;
  for (const auto& c : claimed) taken.insert(c.item_indices.begin(), c.item_indices.end());
  std::erase_if(tables, [&](const common::DetectedTable& t) {
    return std::any_of(t.item_indices.begin(), t.item_indices.end(), [&](std::size_t i) { return taken.count(i) > 0; });
  });
}

// Removes the tables that share an item with a table of `readings` and hold
// no item it does not.
void drop_rereadings(std::vector<common::DetectedTable>& tables, const std::vector<common::DetectedTable>& readings) {
  for (const auto& r : readings) {
    const std::unordered_set<std::size_t> read(r.item_indices.begin(), r.item_indices.end());
    std::erase_if(tables, [&](const common::DetectedTable& t) {
      const auto in_read = [&](std::size_t i) { return read.count(i) > 0; };
      return std::any_of(t.item_indices.begin(), t.item_indices.end(), in_read) &&
             std::all_of(t.item_indices.begin(), t.item_indices.end(), in_read);
    });
  }
}

std::vector<common::DetectedTable> combine_with_text_anchor(const std::vector<common::TextItem>& items,
                                                    const std::vector<common::PageLine>& segments, std::uint32_t page,
                                                    std::vector<RuleTableCandidate> candidates,
                                                    std::vector<common::DetectedTable> alternatives) {
  // Segments overlapping no candidate box (grown by kAlong and kAcross).
  std::vector<Box> grown;
  for (const auto& c : candidates)
    grown.push_back({c.x_min - kAlong, c.y_min - kAcross, c.x_max + kAlong, c.y_max + kAcross});
  const BoxIndex candidate_index(grown);
  std::vector<common::PageLine> rest_segments;
  for (const auto& s : segments) {
    if (s.page != page) continue;
    bool inside = false;
    candidate_index.overlapping({std::fmin(s.x1, s.x2), std::fmin(s.y1, s.y2), std::fmax(s.x1, s.x2), std::fmax(s.y1, s.y2)},
                                [&](std::size_t) { return !(inside = true); });
    if (!inside) rest_segments.push_back(s);
  }
  std::vector<common::DetectedTable> rule_tables, bounded;
  for (auto& c : candidates) {
    if (c.bounded_rows) bounded.push_back(c.table);
    rule_tables.push_back(std::move(c.table));
  }
  // The rules that bound rows read the items between them: a grid that cuts
  // their bands into lines, or their cells at a justified line's white, and
  // reads nothing beside them is no rival to them.
  drop_rereadings(alternatives, bounded);
  auto plain = detect_line_tables(items, rest_segments, page, false, false);
  auto segmented = detect_line_tables(items, rest_segments, page, false, true);
  drop_sharing(segmented, rule_tables);
  auto rest = merge_disjoint_tables(std::move(segmented), std::move(plain));
  drop_tables_sharing_items_twice(alternatives, rule_tables);
  for (auto& t : alternatives) rule_tables.push_back(std::move(t));
  auto chosen = select_non_overlapping(std::move(rule_tables));
  return merge_disjoint_tables(std::move(chosen), std::move(rest));
}

// Counts rules longer than `share` of `extent`.
std::size_t count_longer(const std::vector<RuleLine>& rules, float share, float extent) {
  return static_cast<std::size_t>(std::count_if(rules.begin(), rules.end(), [&](const RuleLine& r) {
    return r.end - r.start > share * extent;
  }));
}

// Whether the grid is closed by rules on all four sides: its first and last
// column edges drawn full height, its top and bottom row edges full width.
bool frame_is_closed(const std::vector<RuleLine>& horizontal, const std::vector<RuleLine>& vertical,
                     const std::vector<float>& col_edges, const std::vector<float>& row_edges) {
  const float left = col_edges.front(), right = col_edges.back();
  const float bottom = row_edges.front(), top = row_edges.back();
  auto side = [](const std::vector<RuleLine>& rules, float at, float from, float to) {
    return std::any_of(rules.begin(), rules.end(), [&](const RuleLine& r) {
      return std::fabs(r.position - at) <= kEdgeSnap && r.start <= from + kClosedSlack * (to - from) &&
             r.end >= to - kClosedSlack * (to - from);
    });
  };
  return side(vertical, left, bottom, top) && side(vertical, right, bottom, top) &&
         side(horizontal, bottom, left, right) && side(horizontal, top, left, right);
}

// Whether a placed item runs across an interior column edge, well past it
// on both sides.
bool text_crosses_columns(const std::vector<common::TextItem>& items, const std::vector<std::size_t>& placed,
                          const std::vector<float>& col_edges) {
  for (std::size_t i : placed) {
    const float left = items[i].x, right = items[i].x + std::fmax(items[i].width, 0.0f);
    for (std::size_t c = 1; c + 1 < col_edges.size(); ++c)
      if (left < col_edges[c] - kAlong && right > col_edges[c] + kAlong) return true;
  }
  return false;
}

// One grid's rules to a table, or nothing.
std::optional<common::DetectedTable> ruled_grid_table(const std::vector<common::TextItem>& items, std::uint32_t page,
                                              const PageRules& page_rules, const GridRules& rules,
                                              const Hypotheses& h) {
  const auto& horizontal = rules.horizontal;
  const auto& vertical = rules.vertical;
  if (horizontal.size() < 3) return std::nullopt;
  const bool from_vertical = vertical.size() >= 2;
  std::vector<float> col_edges;
  if (from_vertical) {
    col_edges = dr::merge_close_edges(rule_positions(vertical), kEdgeSnap);
  } else {
    col_edges = columns_from_horizontal_segments(horizontal);
    if (col_edges.empty()) return std::nullopt;
  }
  log().debug("detect_lines p{}: {} horiz, {} vert lines (of {} total on page){}", page, horizontal.size(),
              vertical.size(), page_rules.segment_total, from_vertical ? "" : " — columns from horizontal segments");
  // Columns read from the rules' ends: a rule overhanging them on both
  // sides (a running head's rule over the text block) is not one of the
  // table's, and the text between it and the table is no row.
  std::vector<RuleLine> row_rules;
  for (const auto& r : horizontal)
    if (from_vertical || !(r.start < col_edges.front() - kColumnEndSnap && r.end > col_edges.back() + kColumnEndSnap))
      row_rules.push_back(r);
  auto row_edges = dr::merge_close_edges(rule_positions(row_rules), kEdgeSnap);
  log().debug("detect_lines p{}: {} row edges, {} col edges after snap", page, row_edges.size(), col_edges.size());
  // Ruled inside only, the grid reaches to its rules' ends: two column rules
  // between three columns (`l|c|r`) are a grid once widened.
  if (row_edges.size() < 3 || col_edges.size() < (from_vertical ? 2u : 3u)) return std::nullopt;
  const bool widened = from_vertical && widen_to_rule_ends(col_edges, row_edges, horizontal, vertical);
  if (col_edges.size() < 3) return std::nullopt;
  if (col_edges.size() > kMaxColumnEdges || row_edges.size() > kMaxRowEdges) {
    log().debug("detect_lines p{}: rejected — too many edges ({}x{})", page, row_edges.size(), col_edges.size());
    return std::nullopt;
  }
  const float x_min = col_edges.front(), x_max = col_edges.back(), width = x_max - x_min;
  const float y_min = row_edges.front(), y_max = row_edges.back(), height = std::fabs(y_max - y_min);
  if (width < 50.0f || height < 20.0f) return std::nullopt;
  if (width > 500.0f && height > 700.0f && horizontal.size() <= 4 && vertical.size() < 5) {
    log().debug("detect_lines p{}: rejected — page-spanning frame ({:.0f}×{:.0f}, {} h + {} v)", page, width, height,
                horizontal.size(), vertical.size());
    return std::nullopt;
  }
  // A rule drawn as one piece per cell (browsers draw each cell's border)
  // spans the table once its pieces are joined.
  const auto joined_h = merge_collinear_rules(horizontal);
  const std::size_t spanning_h = count_longer(joined_h, 0.5f, width);
  const std::size_t partial_h = count_longer(joined_h, 0.15f, width);
  // Without column rules the rows must run across the grid: rules of two
  // text columns side by side end at the gutter.
  if (spanning_h < 3 && (partial_h < 6 || !from_vertical)) {
    log().debug("detect_lines p{}: rejected — {} spanning + {} partial H lines", page, spanning_h, partial_h);
    return std::nullopt;
  }
  std::size_t spanning_v = 0;
  const auto joined_v = merge_collinear_rules(vertical);
  if (from_vertical) {
    // Tables typeset by TeX draw a column rule as one piece per row; joined,
    // the pieces are the rule the reader sees.
    spanning_v = count_longer(joined_v, 0.3f, height);
    const std::size_t partial_v = count_longer(joined_v, 0.1f, height);
    if (spanning_v < 2 && partial_v < 4) {
      log().debug("detect_lines p{}: rejected — {} spanning + {} partial V lines", page, spanning_v, partial_v);
      return std::nullopt;
    }
  }
  const bool closed = from_vertical && frame_is_closed(joined_h, joined_v, col_edges, row_edges);
  std::stable_sort(row_edges.begin(), row_edges.end(), [](float a, float b) { return total_less(b, a); });
  log().debug("detect_lines p{}: {} row_edges, {} col_edges, table=({:.0f},{:.0f})-({:.0f},{:.0f}), spanning_h={}, "
              "spanning_v={}",
              page, row_edges.size(), col_edges.size(), x_min, y_min, x_max, y_max, spanning_h, spanning_v);
  col_edges = dr::split_two_text_columns(items, std::move(col_edges), row_edges, page, kMaxColumnEdges);
  auto grid = dr::assign_items_to_text_rows(items, col_edges, row_edges, page);
  const std::size_t non_empty_rows = count_nonempty_rows(grid.cells);
  if (non_empty_rows < 2) return std::nullopt;
  const std::size_t first_cols = grid.cells.empty() ? 0 : grid.cells.front().size();
  const std::size_t total = grid.cells.size() * first_cols;
  const std::size_t filled = count_nonempty_cells(grid.cells);
  if (total > 0 && static_cast<double>(filled) / static_cast<double>(total) < 0.15) return std::nullopt;
  const std::size_t cols_with_content = count_columns_with_content(grid.cells, first_cols);
  if (cols_with_content < 2) return std::nullopt;
  const std::size_t on_page =
      static_cast<std::size_t>(std::count_if(items.begin(), items.end(), [&](const common::TextItem& it) { return it.page == page; }));
  const std::size_t captured = grid.item_indices.size();
  // A grid closed on all sides, or reaching to its rules' ends on all, whose
  // text keeps within its columns is a table however much text the page
  // holds around it; any other must hold a fair share of the page.
  const bool fits = (closed || widened) && !text_crosses_columns(items, grid.item_indices, col_edges);
  if (!fits && on_page > 0 && static_cast<double>(captured) / static_cast<double>(on_page) < 0.2)
    return std::nullopt;
  if (row_edges.size() >= 5) {
    float sum = 0;
    std::vector<float> gaps;
    for (std::size_t i = 0; i + 1 < row_edges.size(); ++i) gaps.push_back(std::fabs(row_edges[i] - row_edges[i + 1]));
    for (float g : gaps) sum += g;
    const float mean = sum / static_cast<float>(gaps.size());
    float sq = 0;
    for (float g : gaps) sq += (g - mean) * (g - mean);
    const bool even = mean > 0.1f && std::sqrt(sq / static_cast<float>(gaps.size())) / mean < 0.02f;
    // Real tables are ruled evenly too (TeX spaces \hline rows exactly);
    // writing paper and empty forms have no column rules or no text.
    const bool ruled_table = from_vertical && 2 * filled >= total;
    if (even && !ruled_table) return std::nullopt;
  }
  log().debug("detect_lines p{}: ACCEPTED {}x{} grid, {} items captured of {} on page, non_empty_rows={}, "
              "cols_with_content={}",
              page, row_edges.size() - 1, col_edges.size() - 1, captured, on_page, non_empty_rows, cols_with_content);
  auto table = new_detected_table(std::move(col_edges), std::move(grid.row_tops), std::move(grid.cells),
                                  std::move(grid.item_indices));
  std::size_t shared = 0;
  for (const auto& g : h.independent_grids) {
    if (shares_item(table, g) && ++shared >= 2) {
      log().debug("detect_lines p{}: rejected page-wide grid spanning multiple independent segment grids", page);
      return std::nullopt;
    }
  }
  return table;
}

// Left and right ends of a grid's rules.
std::pair<float, float> grid_extent(const GridRules& g) {
  float left = INFINITY, right = -INFINITY;
  for (const auto& r : g.horizontal) left = std::fmin(left, r.start), right = std::fmax(right, r.end);
  for (const auto& r : g.vertical) left = std::fmin(left, r.position), right = std::fmax(right, r.position);
  return {left, right};
}

// Whether the parts other than `p` lie beside it as a figure's frame does:
// none shares a stretch of x with it, nor the heights of two of its
// horizontal rules (the other half of a table split at a gap in its rules
// runs along its rows).
bool parts_side_by_side(const std::vector<GridRules>& parts, std::size_t p) {
  const auto [left, right] = grid_extent(parts[p]);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i == p) continue;
    const auto [l, r] = grid_extent(parts[i]);
    if (l < right - kAlong && r > left + kAlong) return false;
    std::size_t level = 0;
    for (const auto& a : parts[i].horizontal)
      level += std::any_of(parts[p].horizontal.begin(), parts[p].horizontal.end(),
                           [&](const RuleLine& b) { return std::fabs(a.position - b.position) <= kAcross; });
    if (level >= 2) return false;
  }
  return true;
}

std::vector<common::DetectedTable> ruled_grid(const std::vector<common::TextItem>& items, std::uint32_t page, const PageRules& rules,
                                      Hypotheses h) {
  std::vector<common::DetectedTable> legacy;
  const ItemsByY index(items, page);
  if (rules.horizontal.size() >= 3)
    for (const auto& grid : grid_rule_sets(rules, index)) {
      auto whole = ruled_grid_table(items, page, rules, grid, h);
      // A table's rules and a figure's frame beside it may fall into one
      // grid: read whole it is no table, or one with the figure's words for
      // a column. Its parts whose rules meet are tried apart; a lone table
      // beside the other parts stands for the whole.
      const auto parts = connected_grids(grid);
      std::vector<common::DetectedTable> found;
      std::size_t table_part = 0;
      if (parts.size() > 1)
        for (std::size_t i = 0; i < parts.size(); ++i)
          if (auto t = ruled_grid_table(items, page, rules, parts[i], h)) {
            found.push_back(std::move(*t));
            table_part = i;
          }
      if (!whole || (found.size() == 1 && parts_side_by_side(parts, table_part))) {
        for (auto& t : found) legacy.push_back(std::move(t));
      } else {
        legacy.push_back(std::move(*whole));
      }
    }
  return select_line_tables(std::move(legacy), std::move(h.alternatives), page);
}

}  // namespace

void drop_tables_sharing_items_twice(std::vector<common::DetectedTable>& tables, const std::vector<common::DetectedTable>& reference) {
  // Each item's first two reference tables; a table counts the distinct
  // reference tables its items name.
  std::unordered_map<std::size_t, std::pair<std::size_t, std::size_t>> owners;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  for (std::size_t r = 0; r < reference.size(); ++r)
    for (std::size_t i : reference[r].item_indices) {
      auto [it, fresh] = owners.try_emplace(i, r, kNone);
      if (!fresh && it->second.first != r && it->second.second == kNone) it->second.second = r;
    }
  std::erase_if(tables, [&](const common::DetectedTable& t) {
    std::optional<std::size_t> first;
    for (std::size_t i : t.item_indices) {
      const auto it = owners.find(i);
      if (it == owners.end()) continue;
      for (std::size_t r : {it->second.first, it->second.second}) {
        if (r == kNone) continue;
        if (!first) first = r;
        else if (*first != r) return true;
      }
    }
    return false;
  });
}

namespace {

// The items with each raised or lowered item of the page moved to its
// baseline, or nothing when the page has none.
std::optional<std::vector<common::TextItem>> items_on_baselines(const std::vector<common::TextItem>& items,
                                                                std::uint32_t page) {
  const auto shifted = [&](const common::TextItem& it) {
    return it.page == page && it.rotation == 0 && it.rise != 0 && std::isfinite(it.rise) && std::isfinite(it.y - it.rise);
  };
  if (std::none_of(items.begin(), items.end(), shifted)) return std::nullopt;
  std::vector<common::TextItem> out = items;
  for (auto& it : out)
    if (shifted(it)) it.y -= it.rise;
  return out;
}

std::vector<common::DetectedTable> line_tables(const std::vector<common::TextItem>& items,
                                               const std::vector<common::PageLine>& segments, std::uint32_t page,
                                               bool text_anchor, bool segment_grids) {
  const PageRules rules = classify_segments(segments, page);
  if (rules.segment_total == 0 || rules.horizontal.size() <= 1) return {};
  Hypotheses h;
  if (segment_grids) run_segment_grids(items, page, rules, h);
  if (text_anchor) {
    auto candidates = text_anchor_rule_tables(items, rules.horizontal, rules.vertical, segments, page);
    if (!candidates.empty())
      return combine_with_text_anchor(items, segments, page, std::move(candidates), std::move(h.alternatives));
  }
  return ruled_grid(items, page, rules, std::move(h));
}

}  // namespace

std::vector<common::DetectedTable> detect_line_tables(const std::vector<common::TextItem>& items, const std::vector<common::PageLine>& segments,
                                              std::uint32_t page, bool text_anchor, bool segment_grids) {
  // A raised or lowered item stands in the row of its baseline: a note mark
  // or a unit's exponent within a cell is that cell's text, not a row of
  // its own between two rows. Outside callers pass both switches on, the
  // detector's own recursive calls do not, so the items shift once.
  std::optional<std::vector<common::TextItem>> on_baselines;
  if (text_anchor && segment_grids) on_baselines = items_on_baselines(items, page);
  const auto& rows_items = on_baselines ? *on_baselines : items;
  auto tables = line_tables(rows_items, segments, page, text_anchor, segment_grids);
  // Rules make a table of labels and rising numbers; a contents list would
  // show its leaders.
  for (auto& t : tables)
    if (t.is_contents_table && !detect_heuristic::has_leader_cells(t.cells)) t.is_contents_table = false;
  return tables;
}

}  // namespace folioscan::tables::detect_lines
