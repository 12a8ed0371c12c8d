// Outer columns and rows of grids ruled inside only.
#include "folioscan/tables/detect_lines/open_grid_edges.h"

#include <algorithm>
#include <cmath>

#include "folioscan/tables/detect_lines/detect_lines_internal.h"

namespace folioscan::tables::detect_lines {
namespace {

// An outer column is at most this many times as wide as the ruled inner
// grid: a text column beside one or two columns of figures.
constexpr float kMaxOuterColumnShare = 4.0f;
// An outer row is at most this many row pitches tall: a header or a last row
// of two lines.
constexpr float kMaxOuterRowPitches = 2.0f;
// Rules of a grid ruled inside only all reach its outer edges.
constexpr std::size_t kMinCrossingRules = 2;

// How far all the rules that cross the whole span [from, to] (by their
// joined pieces) reach on both sides, or nothing when fewer than two cross:
// one long rule (a frame's, a head rule) widens no grid.
std::optional<std::pair<float, float>> crossing_ends(const std::vector<RuleLine>& rules, float from, float to) {
  float lo = -INFINITY, hi = INFINITY;
  std::size_t crossing = 0;
  for (const auto& r : merge_collinear_rules(rules)) {
    if (!std::isfinite(r.start) || !std::isfinite(r.end)) continue;
    if (r.start > from + kEdgeSnap || r.end < to - kEdgeSnap) continue;
    lo = std::fmax(lo, r.start);
    hi = std::fmin(hi, r.end);
    ++crossing;
  }
  if (crossing < kMinCrossingRules) return std::nullopt;
  return std::make_pair(lo, hi);
}

// Adds `lo` before and `hi` after `edges` when they lie beyond its ends by
// more than the snap and no further than `reach`.
bool widen(std::vector<float>& edges, float lo, float hi, float reach) {
  bool widened = false;
  if (lo < edges.front() - kEdgeSnap && edges.front() - lo <= reach) {
    edges.insert(edges.begin(), lo);
    widened = true;
  }
  if (hi > edges.back() + kEdgeSnap && hi - edges.back() <= reach) {
    edges.push_back(hi);
    widened = true;
  }
  return widened;
}

}  // namespace

bool widen_to_rule_ends(std::vector<float>& col_edges, std::vector<float>& row_edges,
                        const std::vector<RuleLine>& horizontal, const std::vector<RuleLine>& vertical) {
  if (col_edges.size() < 2 || row_edges.size() < 2) return false;
  const float width = col_edges.back() - col_edges.front();
  const float pitch = median_gap(row_edges);
  if (!(width > 0) || !(pitch > 0)) return false;
  const auto h = crossing_ends(horizontal, col_edges.front(), col_edges.back());
  const auto v = crossing_ends(vertical, row_edges.front(), row_edges.back());
  bool widened = false;
  if (h) widened |= widen(col_edges, h->first, h->second, kMaxOuterColumnShare * width);
  if (v) widened |= widen(row_edges, v->first, v->second, kMaxOuterRowPitches * pitch);
  return widened;
}

}  // namespace folioscan::tables::detect_lines
