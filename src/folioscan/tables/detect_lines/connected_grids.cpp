// Connected parts of a grid's rules.
#include "folioscan/tables/detect_lines/connected_grids.h"

#include <algorithm>
#include <cmath>

#include "folioscan/tables/detect_rects/detect_rects.h"

namespace folioscan::tables::detect_lines {
namespace {

// Pairs of rules looked at, at most: a grid of 1000 by 1000 rules is a
// drawing, kept whole.
constexpr std::size_t kMaxRulePairs = 1'000'000;

// The point where the two rules' lines would cross must lie within both extents, each lengthened
// by kAlong at both ends, so a rule stopping just short of the other still meets it.
bool meet(const RuleLine& h, const RuleLine& v) {
  return v.position >= h.start - kAlong && v.position <= h.end + kAlong && h.position >= v.start - kAlong &&
         h.position <= v.end + kAlong;
}

// Starts inside out, so the first rule folded in sets all four sides. A rule is held only if both
// its ends lie within the box plus kAlong; partial overlap is not enough.
struct PartBox {
  float left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
  bool holds(const RuleLine& r, bool horizontal) const {
    const float x0 = horizontal ? r.start : r.position, x1 = horizontal ? r.end : r.position;
    const float y0 = horizontal ? r.position : r.start, y1 = horizontal ? r.position : r.end;
    return x0 >= left - kAlong && x1 <= right + kAlong && y0 >= bottom - kAlong && y1 <= top + kAlong;
  }
};

}  // namespace

std::vector<GridRules> connected_grids(const GridRules& grid) {
  const auto& h = grid.horizontal;
  const auto& v = grid.vertical;
  if (h.empty() || v.empty() || h.size() * v.size() > kMaxRulePairs) return {grid};
  const std::size_t n = h.size() + v.size();
  detect_rects::UnionFind parts(n);
  std::vector<bool> met(n, false);
  for (std::size_t i = 0; i < h.size(); ++i)
    for (std::size_t j = 0; j < v.size(); ++j)
      if (meet(h[i], v[j])) {
        // Horizontal rules keep their index and vertical ones follow them: with 3 horizontals,
        // v[1] is element 4.
        parts.unite(i, h.size() + j);
        met[i] = met[h.size() + j] = true;
      }
  // Roots of the parts that have rules meeting, in the order of their first rule.
  std::vector<std::size_t> roots;
  for (std::size_t i = 0; i < n; ++i)
    if (met[i] && std::find(roots.begin(), roots.end(), parts.find(i)) == roots.end()) roots.push_back(parts.find(i));
  // Also covers no rules meeting at all, where `largest` below would index an empty list.
  if (roots.size() <= 1) return {grid};
  std::vector<GridRules> out(roots.size());
  std::vector<PartBox> boxes(roots.size());
  // Only for rules that met another; for the rest the search ends at roots.size(), out of range
  // for `boxes` and `out`.
  auto part_of = [&](std::size_t i) {
    return static_cast<std::size_t>(std::find(roots.begin(), roots.end(), parts.find(i)) - roots.begin());
  };
  // Boxes grow from meeting rules alone and are finished before any lone rule is placed, so lone
  // rules cannot affect each other's placement.
  for (std::size_t i = 0; i < n; ++i) {
    if (!met[i]) continue;
    const bool horizontal = i < h.size();
    const RuleLine& r = horizontal ? h[i] : v[i - h.size()];
    PartBox& b = boxes[part_of(i)];
    const float x0 = horizontal ? r.start : r.position, x1 = horizontal ? r.end : r.position;
    const float y0 = horizontal ? r.position : r.start, y1 = horizontal ? r.position : r.end;
    b.left = std::fmin(b.left, x0), b.right = std::fmax(b.right, x1);
    b.bottom = std::fmin(b.bottom, y0), b.top = std::fmax(b.top, y1);
  }
  std::size_t largest = 0;
  // Size counts rules, not area; on a tie the earlier part stays.
  for (std::size_t p = 1; p < roots.size(); ++p)
    if (parts.set_size(roots[p]) > parts.set_size(roots[largest])) largest = p;
  for (std::size_t i = 0; i < n; ++i) {
    const bool horizontal = i < h.size();
    const RuleLine& r = horizontal ? h[i] : v[i - h.size()];
    std::size_t p = largest;
    if (met[i]) {
      p = part_of(i);
    } else {
      // Where boxes overlap, the first part that holds the rule takes it.
      for (std::size_t q = 0; q < boxes.size(); ++q)
        if (boxes[q].holds(r, horizontal)) {
          p = q;
          break;
        }
    }
    (horizontal ? out[p].horizontal : out[p].vertical).push_back(r);
  }
  return out;
}

}  // namespace folioscan::tables::detect_lines
