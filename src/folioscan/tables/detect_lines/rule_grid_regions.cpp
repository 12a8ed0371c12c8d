// Boxes of grids of many narrow columns (one box per character on forms,
// timetables): too many columns for a table, but one block for the layout.
#include <algorithm>
#include <cmath>
#include <map>

#include "folioscan/tables/detect_lines/detect_lines_internal.h"
#include "folioscan/tables/detect_lines/rect_framing.h"
#include "folioscan/tables/detect_rects/detect_rects.h"

namespace folioscan::tables::detect_lines {
namespace {

constexpr float kMinGridRule = 40.0f;
constexpr float kGridSlope = 0.035f;
// Compared with counts of vertical edges after merging, so the smallest grid, 27 edges, has 26
// columns between them.
constexpr std::size_t kMinGridColumns = 27;
constexpr std::size_t kMinGridRows = 3;
constexpr float kBucket = 6.0f;
constexpr float kMinGridHeight = 60.0f;
constexpr float kMinGridSpan = 120.0f;
constexpr float kNestedShare = 0.8f;
constexpr float kSameRegion = 6.0f;

// Rounds to the nearest multiple of kBucket: 100 / 6 = 16.67 gives 17. The clamp comes before the
// cast because converting a float outside the int32 range is undefined; 2147483520 is the largest
// float below 2^31.
std::int32_t bucket_key(float v) {
  const float r = std::round(v / kBucket);
  if (std::isnan(r)) return 0;
  return static_cast<std::int32_t>(std::clamp(r, -2147483648.0f, 2147483520.0f));
}

float area(const Box& b) { return (b[3] - b[1]) * (b[2] - b[0]); }

// Each side is held at zero first, or two boxes apart on both axes would multiply two negative
// lengths into a positive area.
float overlap_area(const Box& a, const Box& b) {
  const float w = std::fmax(0.0f, std::fmin(a[2], b[2]) - std::fmax(a[0], b[0]));
  const float h = std::fmax(0.0f, std::fmin(a[3], b[3]) - std::fmax(a[1], b[1]));
  return w * h;
}

// Divides by the count, so `rules` must not be empty.
float mean_of(const std::vector<RuleLine>& rules, float RuleLine::*field) {
  float s = 0;
  for (const auto& r : rules) s += r.*field;
  return s / static_cast<float>(rules.size());
}

// Each horizontal rule near the grid's height votes for the runs of vertical edges it crosses, as
// half-open index ranges into the sorted `xs`. A range becomes a box once rules at kMinGridRows
// distinct heights vote for exactly that range, so one grid can give several boxes side by side.
void add_range_boxes(const std::vector<float>& xs, float bottom, float top, const std::vector<RuleLine>& horizontal,
                     std::vector<Box>& boxes) {
  std::map<std::pair<std::size_t, std::size_t>, std::vector<float>> ranges;
  for (const auto& h : horizontal) {
    if (!(h.position >= bottom - kBucket && h.position <= top + kBucket)) continue;
    const auto m = static_cast<std::size_t>(std::lower_bound(xs.begin(), xs.end(), h.start - kBucket) - xs.begin());
    const auto k = static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), h.end + kBucket) - xs.begin());
    if (k < m || k - m < kMinGridColumns) continue;
    std::vector<float> gaps;
    for (std::size_t i = m; i + 1 < k; ++i) gaps.push_back(xs[i + 1] - xs[i]);
    std::sort(gaps.begin(), gaps.end(), total_less);
    // The lower quartile stands for the usual column width, so a few wide gaps don't raise it. At
    // least 27 edges got here, which leaves 26 gaps or more and the index in range.
    const float q = gaps[gaps.size() / 4];
    const auto regular = static_cast<std::size_t>(
        std::count_if(gaps.begin(), gaps.end(), [&](float g) { return g <= std::fmax(1.5f * q, kBucket); }));
    const float tol = std::fmax(3.0f * q, 12.0f);
    bool recorded = false;
    auto record = [&](std::size_t a, std::size_t b) {
      if (b - a >= kMinGridColumns && xs[b - 1] - xs[a] >= kMinGridSpan) {
        ranges[{a, b}].push_back(h.position);
        recorded = true;
      }
    };
    // Cuts the edges wherever a gap exceeds `tol`, so separate grids under one long rule are
    // recorded apart. With q = 10 the cut needs a gap over 30.
    std::size_t run = m;
    for (std::size_t l = m + 1; l < k; ++l)
      if (xs[l] - xs[l - 1] > tol) {
        record(run, l);
        run = l;
      }
    record(run, k);
    const float span = xs[k - 1] - xs[m];
    // Keeps a grid whose few wide gaps cut it into runs too short to record. With 30 edges, q = 10
    // and one gap of 40 in the middle, both runs have 15 edges; the span of 320 is under 29 * 10 *
    // 1.35 = 391.5 and one gap is irregular, so the whole range counts.
    if (!recorded && span <= static_cast<float>(k - m - 1) * q * 1.35f && span >= kMinGridSpan &&
        gaps.size() - regular < 3)
      ranges[{m, k}].push_back(h.position);
  }
  for (auto& [range, ys] : ranges)
    if (detect_rects::merge_close_edges(std::move(ys), kEdgeSnap).size() >= kMinGridRows)
      boxes.push_back({xs[range.first], bottom, xs[range.second - 1], top});
}

}  // namespace

// Vertical rules of like extent are gathered into candidate grids, horizontal rules confirm their
// column ranges, and the boxes are then thinned, snapped and thinned again. The result is ordered
// by left edge, then bottom.
std::vector<Box> table_regions_from_rule_grids(const std::vector<common::PageLine>& segments,
                                               const std::vector<common::PageRect>& rects, std::uint32_t page) {
  std::vector<RuleLine> vertical, horizontal;
  for (const auto& s : segments) {
    if (s.page != page) continue;
    if (!std::isfinite(s.x1) || !std::isfinite(s.y1) || !std::isfinite(s.x2) || !std::isfinite(s.y2)) continue;
    const float dx = std::fabs(s.x2 - s.x1), dy = std::fabs(s.y2 - s.y1);
    if (std::hypot(dx, dy) < kMinGridRule) continue;
    // The length test on the divisor keeps the slope from dividing by zero.
    if (dy > 0.01f && dx / dy <= kGridSlope)
      vertical.push_back({(s.x1 + s.x2) * 0.5f, std::fmin(s.y1, s.y2), std::fmax(s.y1, s.y2)});
    else if (dx > 0.01f && dy / dx <= kGridSlope)
      horizontal.push_back({(s.y1 + s.y2) * 0.5f, std::fmin(s.x1, s.x2), std::fmax(s.x1, s.x2)});
  }
  if (vertical.size() < kMinGridColumns || horizontal.size() < kMinGridRows) return {};
  // std::map visits the buckets in ascending key order, so which of two
  // equal-area overlapping boxes stays does not depend on hashing.
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<RuleLine>> buckets;
  for (const auto& v : vertical) buckets[{bucket_key(v.start), bucket_key(v.end)}].push_back(v);
  std::vector<Box> boxes;
  for (const auto& [key, members] : buckets) {
    const float lo = mean_of(members, &RuleLine::start), hi = mean_of(members, &RuleLine::end);
    std::vector<RuleLine> gathered;
    // Rules of nearly equal extent can round into neighbouring buckets: starts of 8.9 and 9.1 get
    // keys 1 and 2. The neighbours are searched too, and the distance to this bucket's means
    // decides. The 64-bit sums keep a key at the int32 limit from overflowing.
    for (std::int64_t a = -1; a <= 1; ++a)
      for (std::int64_t b = -1; b <= 1; ++b) {
        const std::int64_t ka = key.first + a, kb = key.second + b;
        if (ka < INT32_MIN || ka > INT32_MAX || kb < INT32_MIN || kb > INT32_MAX) continue;
        auto it = buckets.find({static_cast<std::int32_t>(ka), static_cast<std::int32_t>(kb)});
        if (it == buckets.end()) continue;
        for (const auto& r : it->second)
          if (std::fabs(r.start - lo) <= kBucket && std::fabs(r.end - hi) <= kBucket) gathered.push_back(r);
      }
    if (gathered.empty()) continue;
    const auto xs = detect_rects::merge_close_edges(rule_positions(gathered), kEdgeSnap);
    if (xs.size() < kMinGridColumns) continue;
    const float bottom = mean_of(gathered, &RuleLine::start), top = mean_of(gathered, &RuleLine::end);
    if (top - bottom < kMinGridHeight) continue;
    add_range_boxes(xs, bottom, top, horizontal, boxes);
  }
  // Smallest first, so a box overlapping a kept one by 80% of the smaller area gives way to the
  // tighter box. This also drops the repeats that arise when neighbouring buckets gather the same
  // rules.
  std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return total_less(area(a), area(b)); });
  std::vector<Box> kept;
  for (const auto& b : boxes)
    if (std::none_of(kept.begin(), kept.end(), [&](const Box& k) {
          return overlap_area(b, k) >= kNestedShare * std::fmin(area(b), area(k));
        }))
      kept.push_back(b);
  std::vector<Box> regions = snap_boxes_to_enclosing_rects(std::move(kept), rects, page);
  std::stable_sort(regions.begin(), regions.end(), [](const Box& a, const Box& b) {
    if (total_key(a[0]) != total_key(b[0])) return total_less(a[0], b[0]);
    return total_less(a[1], b[1]);
  });
  // Snapping comes after the first thinning, so near-equal regions are looked for once more. Each
  // is compared with the last one kept, which relies on the sort above.
  std::vector<Box> out;
  for (const auto& r : regions) {
    const bool same = !out.empty() && std::fabs(r[0] - out.back()[0]) <= kSameRegion &&
                      std::fabs(r[1] - out.back()[1]) <= kSameRegion && std::fabs(r[2] - out.back()[2]) <= kSameRegion &&
                      std::fabs(r[3] - out.back()[3]) <= kSameRegion;
    if (!same) out.push_back(r);
  }
  return out;
}

}  // namespace folioscan::tables::detect_lines
