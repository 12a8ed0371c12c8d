// The rules of each ruled grid on a page. A horizontal rule is a row edge of
// a grid only where it meets the grid's vertical rules, or, for a grid
// without them, where it lies within the stack's own spacing: a running
// head's rule, a footnote rule or a frame far above or below a table is no
// edge of it, and would otherwise make a row of the prose in between.
#include <algorithm>
#include <cmath>
#include <optional>

#include "folioscan/tables/detect_lines/detect_lines_internal.h"
#include "folioscan/tables/detect_lines/grid_spans.h"
#include "folioscan/tables/detect_lines/rule_indexes.h"
#include "folioscan/tables/detect_rects/detect_rects.h"

namespace folioscan::tables::detect_lines {
namespace {

// A rule just outside a grid's vertical rules joins it when it lies within
// this many median row heights of the grid's outermost edge (a header row
// ruled above the column rules).
constexpr float kOutsideReach = 1.5f;
// Rules passed over while looking for the next edge outside a grid: past
// this many the search stops, so a page of unrelated rules stays linear.
constexpr std::size_t kMaxOutsideSkips = 64;
// Without vertical rules, a gap between consecutive edges of more than this
// many median gaps (and more than kMinStackBreak) separates two stacks.
constexpr float kStackBreakFactor = 4.0f;
constexpr float kMinStackBreak = 36.0f;

bool overlaps(const RuleLine& h, float left, float right) {
  return h.end >= left - kAlong && h.start <= right + kAlong;
}


bool same_columns(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(std::fabs(a[i] - b[i]) <= kEdgeSnap)) return false;
  return true;
}

// Horizontal rules by position, ascending, NaN positions left out.
std::vector<std::size_t> by_position(const std::vector<RuleLine>& rules) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < rules.size(); ++i)
    if (!std::isnan(rules[i].position)) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return rules[a].position < rules[b].position; });
  return order;
}

// Adds the rules outside [lo, hi] that continue the grid's row spacing, one
// direction at a time.
void take_outside_rules(const std::vector<RuleLine>& horizontal, const std::vector<std::size_t>& order, float lo,
                        float hi, float left, float right, const std::vector<std::pair<float, float>>& others,
                        std::vector<RuleLine>& grid) {
  std::vector<float> edges;
  for (const auto& h : grid) edges.push_back(h.position);
  edges = detect_rects::merge_close_edges(std::move(edges), kEdgeSnap);
  if (edges.size() < 2) return;
  const float reach = kOutsideReach * median_gap(edges);
  auto walk = [&](auto first, auto last, float edge, int direction) {
    std::size_t skipped = 0;
    for (auto it = first; it != last && skipped < kMaxOutsideSkips; ++it) {
      const RuleLine& h = horizontal[*it];
      if (!overlaps(h, left, right)) {
        ++skipped;
        continue;
      }
      const float distance = (h.position - edge) * static_cast<float>(direction);
      if (distance > reach) break;
      // The rules of another grid's rows end the search: the spacing goes on
      // in a neighbour table ruled in the same pitch.
      const bool in_other = std::any_of(others.begin(), others.end(), [&](const auto& span) {
        return h.position >= span.first && h.position <= span.second;
      });
      if (in_other) break;
      grid.push_back(h);
      if (distance > kEdgeSnap) edge = h.position;
    }
  };
  const auto above = std::upper_bound(order.begin(), order.end(), hi,
                                      [&](float v, std::size_t i) { return v < horizontal[i].position; });
  walk(above, order.end(), edges.back(), 1);
  const auto below = std::lower_bound(order.begin(), order.end(), lo,
                                      [&](std::size_t i, float v) { return horizontal[i].position < v; });
  walk(std::make_reverse_iterator(below), order.rend(), edges.front(), -1);
}

// A rule as its extent and the joints inside it, where a rule drawn one
// piece per cell (browsers draw each cell's border so) meets its next piece.
struct PiecedRule {
  float start = 0, end = 0;
  std::vector<float> joints;
};

PiecedRule pieced_rule(const std::vector<RuleLine>& pieces) {
  PiecedRule r{INFINITY, -INFINITY, {}};
  std::vector<float> ends;
  for (const auto& p : pieces) {
    r.start = std::fmin(r.start, p.start);
    r.end = std::fmax(r.end, p.end);
    ends.push_back(p.start);
    ends.push_back(p.end);
  }
  std::sort(ends.begin(), ends.end(), total_less);
  for (float x : detect_rects::merge_close_edges(std::move(ends), kEdgeSnap))
    if (x - r.start > kEdgeSnap && r.end - x > kEdgeSnap) r.joints.push_back(x);
  return r;
}

bool has_joint_near(const std::vector<float>& joints, float x) {
  return std::any_of(joints.begin(), joints.end(), [&](float j) { return std::fabs(j - x) <= kEdgeSnap; });
}

bool same_extent(const PiecedRule& a, const PiecedRule& b) {
  return std::fabs(a.start - b.start) <= kEdgeSnap && std::fabs(a.end - b.end) <= kEdgeSnap;
}

// Two rules of one extent drawn in the same cells.
bool same_cells(const PiecedRule& a, const PiecedRule& b) {
  if (a.joints.empty() || a.joints.size() != b.joints.size() || !same_extent(a, b)) return false;
  for (std::size_t i = 0; i < a.joints.size(); ++i)
    if (!(std::fabs(a.joints[i] - b.joints[i]) <= kEdgeSnap)) return false;
  return true;
}

// Two rules of one extent, each drawn in cells, where each has a joint the
// other lacks: they bound cells of two tables stacked one on the other. A
// row of cells spanning columns (a header over groups) only leaves joints
// out, so its rule stays with its table.
bool other_cells(const PiecedRule& a, const PiecedRule& b) {
  if (a.joints.empty() || b.joints.empty() || !same_extent(a, b)) return false;
  const auto lacks = [](const PiecedRule& x, const PiecedRule& y) {
    return std::any_of(x.joints.begin(), x.joints.end(), [&](float j) { return !has_joint_near(y.joints, j); });
  };
  return lacks(a, b) && lacks(b, a);
}

// Each stack cut where its rules bound two tables, as a stack of rules of
// one extent is cut: at a caption between two rules, or at an empty band
// between bands of text (one table's bottom rule over the next one's top).
std::vector<GridRules> split_at_bands_between_tables(std::vector<GridRules> stacks, const ItemsByY& index) {
  std::vector<GridRules> out;
  for (auto& stack : stacks) {
    // One rule per position, top first, as a stack of rules reads.
    std::vector<std::vector<RuleLine>> pieces;
    RuleGroup rules;
    for (const auto& h : stack.horizontal) {
      if (pieces.empty() || h.position - pieces.back().front().position > kEdgeSnap) {
        pieces.emplace_back();
        rules.push_back(h);
      }
      pieces.back().push_back(h);
      rules.back().start = std::fmin(rules.back().start, h.start);
      rules.back().end = std::fmax(rules.back().end, h.end);
    }
    std::reverse(pieces.begin(), pieces.end());
    std::reverse(rules.begin(), rules.end());
    const auto parts = split_rule_stack(rules, index, false);
    if (parts.size() < 2) {
      out.push_back(std::move(stack));
      continue;
    }
    std::size_t next = 0;
    for (const auto& part : parts) {
      GridRules grid;
      for (std::size_t k = 0; k < part.size() && next < pieces.size(); ++k, ++next)
        grid.horizontal.insert(grid.horizontal.begin(), pieces[next].begin(), pieces[next].end());
      out.push_back(std::move(grid));
    }
  }
  return out;
}

// A grid whose column rules reach past any page keeps to the band two of
// them cover, and when that too is unbounded, to its densest run of rules.
void bound_hostile_span(const std::vector<RuleLine>& vertical, const std::vector<RuleLine>& horizontal,
                        const std::vector<std::size_t>& order, std::pair<float, float>& span) {
  if (!span_is_unbounded(span)) return;
  auto covered = column_rules_span(vertical);
  if (span_is_unbounded(covered)) {
    float left = INFINITY, right = -INFINITY;
    for (const auto& v : vertical) {
      left = std::fmin(left, v.position);
      right = std::fmax(right, v.position);
    }
    std::vector<float> positions;
    for (std::size_t i : order)
      if (overlaps(horizontal[i], left, right)) positions.push_back(horizontal[i].position);
    covered = densest_rule_run(positions, covered);
  }
  span = {covered.first - kAcross, covered.second + kAcross};
}

}  // namespace

std::vector<GridRules> grid_rule_sets(const PageRules& rules, const ItemsByY& index) {
  std::vector<GridRules> out;
  const auto order = by_position(rules.horizontal);
  if (rules.vertical.size() >= 2) {
    // Vertical rules whose extents overlap are one grid's columns.
    std::vector<RuleLine> vertical = rules.vertical;
    std::erase_if(vertical, [](const RuleLine& v) { return std::isnan(v.start) || std::isnan(v.end); });
    std::stable_sort(vertical.begin(), vertical.end(), [](const RuleLine& a, const RuleLine& b) { return a.start < b.start; });
    std::vector<std::pair<float, float>> spans;
    for (const auto& v : vertical) {
      if (out.empty() || v.start - kAcross > spans.back().second) {
        out.push_back({});
        spans.emplace_back(v.start - kAcross, v.end + kAcross);
      }
      spans.back().second = std::fmax(spans.back().second, v.end + kAcross);
      out.back().vertical.push_back(v);
    }
    std::vector<std::vector<float>> columns;  // each grid's column rule positions
    for (const auto& grid : out) {
      std::vector<float> xs;
      for (const auto& v : grid.vertical) xs.push_back(v.position);
      std::sort(xs.begin(), xs.end(), total_less);
      columns.push_back(detect_rects::merge_close_edges(std::move(xs), kEdgeSnap));
    }
    for (std::size_t g = 0; g < out.size(); ++g) bound_hostile_span(out[g].vertical, rules.horizontal, order, spans[g]);
    for (std::size_t g = 0; g < out.size(); ++g) {
      auto& grid = out[g];
      const auto [lo, hi] = spans[g];
      float left = INFINITY, right = -INFINITY;
      for (const auto& v : grid.vertical) {
        left = std::fmin(left, v.position);
        right = std::fmax(right, v.position);
      }
      auto first = std::lower_bound(order.begin(), order.end(), lo,
                                    [&](std::size_t i, float v) { return rules.horizontal[i].position < v; });
      for (auto it = first; it != order.end() && rules.horizontal[*it].position <= hi; ++it)
        if (overlaps(rules.horizontal[*it], left, right)) grid.horizontal.push_back(rules.horizontal[*it]);
      // Another grid's rows stop the walk, unless its columns are this
      // grid's: TeX leaves out a column rule's pieces too short to count,
      // which parts one table's column rules in two.
      std::vector<std::pair<float, float>> others;
      for (std::size_t k = 0; k < spans.size(); ++k)
        if (k != g && !same_columns(columns[k], columns[g])) others.push_back(spans[k]);
      take_outside_rules(rules.horizontal, order, lo, hi, left, right, others, grid.horizontal);
    }
    std::erase_if(out, [](const GridRules& g) { return g.horizontal.size() < 3 || g.vertical.size() < 2; });
    return out;
  }
  // No column rules: stacks of horizontal rules apart by their spacing, or
  // where the cell joints of the rules change.
  std::vector<float> positions;
  for (std::size_t i : order) positions.push_back(rules.horizontal[i].position);
  const float gap = median_gap(detect_rects::merge_close_edges(positions, kEdgeSnap));
  GridRules current;
  float last = NAN;
  std::optional<PiecedRule> previous;  // the last rule of the stack, pieces joined
  for (std::size_t k = 0; k < order.size();) {
    // The pieces of one rule: positions within the snap of the first.
    const float at = rules.horizontal[order[k]].position;
    std::size_t end = k;
    std::vector<RuleLine> pieces;
    while (end < order.size() && rules.horizontal[order[end]].position - at <= kEdgeSnap)
      pieces.push_back(rules.horizontal[order[end++]]);
    const PiecedRule rule = pieced_rule(pieces);
    const float d = at - last;
    // Rules joined at the same cells bound one table's columns however far
    // apart: a long body between them stretches no stack.
    const bool far = d > kStackBreakFactor * gap && d > kMinStackBreak && !(previous && same_cells(*previous, rule));
    if (!current.horizontal.empty() && (far || (previous && other_cells(*previous, rule)))) {
      out.push_back(std::move(current));
      current = {};
    }
    current.horizontal.insert(current.horizontal.end(), pieces.begin(), pieces.end());
    last = pieces.back().position;
    previous = rule;
    k = end;
  }
  if (!current.horizontal.empty()) out.push_back(std::move(current));
  out = split_at_bands_between_tables(std::move(out), index);
  for (auto& g : out) g.vertical = rules.vertical;
  std::erase_if(out, [](const GridRules& g) { return g.horizontal.size() < 3; });
  return out;
}

float median_gap(std::vector<float> edges) {
  std::vector<float> gaps;
  std::sort(edges.begin(), edges.end(), total_less);
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) gaps.push_back(edges[i + 1] - edges[i]);
  if (gaps.empty()) return 0;
  std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end(), total_less);
  return gaps[gaps.size() / 2];
}

}  // namespace folioscan::tables::detect_lines
