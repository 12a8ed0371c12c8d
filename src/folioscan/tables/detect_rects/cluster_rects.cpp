// Connected groups of touching boxes. Boxes go into buckets of a coarse grid
// and meet only the boxes of their own buckets; very large boxes are handled
// apart, every loop is capped and a group stops growing at kGroupCap.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "folioscan/common/stable_sort.h"
#include "folioscan/tables/detect_rects/detect_rects_internal.h"

namespace folioscan::tables::detect_rects {
namespace {

constexpr std::size_t kGroupCap = 2000;
constexpr std::size_t kMaxTouchTests = 16384;
constexpr std::int32_t kSpanLimit = 64;
constexpr float kBucketClamp = 1'000'000.0f;
constexpr float kMinCell = 64.0f;

std::int32_t bucket(float v, float cell) {
  const float b = std::floor(v / cell);
  if (std::isnan(b)) return 0;
  return static_cast<std::int32_t>(std::clamp(b, -kBucketClamp, kBucketClamp));
}

struct Range {
  std::int32_t x0, x1, y0, y1;
  std::int32_t xspan() const { return x1 - x0; }
  std::int32_t yspan() const { return y1 - y0; }
};

Range range_of(const RectBox& b, float tol, float cell) {
  return {bucket(b.x - tol, cell), bucket(b.x + b.width + tol, cell), bucket(b.y - tol, cell),
          bucket(b.y + b.height + tol, cell)};
}

void union_touching_in_group(UnionFind& uf, const std::vector<RectBox>& boxes, const std::vector<std::size_t>& group,
                             float tol) {
  std::size_t tests = 0;
  for (std::size_t j = 0; j < group.size(); ++j) {
    const std::size_t a = group[j];
    if (uf.set_size(a) >= kGroupCap) continue;
    for (std::size_t k = j + 1; k < group.size(); ++k) {
      const std::size_t b = group[k];
      const std::size_t rb = uf.find(b);
      if (uf.set_size(rb) >= kGroupCap) continue;
      if (++tests > kMaxTouchTests) return;
      // Boxes already in one set count as tested; joining them changes nothing.
      if (uf.find(a) == rb) continue;
      if (boxes_touch(boxes[a], boxes[b], tol)) {
        uf.unite(a, b);
        if (uf.set_size(a) >= kGroupCap) break;
      }
    }
  }
}

}  // namespace

bool boxes_touch(const RectBox& a, const RectBox& b, float tol) {
  // Written as negated gaps so that a NaN coordinate counts as touching.
  return !(b.y - tol > a.y + a.height + tol) && !(b.x - tol > a.x + a.width + tol) &&
         !(a.x - tol > b.x + b.width + tol) && !(a.y - tol > b.y + b.height + tol);
}

std::vector<RectCluster> cluster_rects(const std::vector<RectBox>& boxes, float tol, std::size_t min_size) {
  const std::size_t n = boxes.size();
  const float cell = std::max(4.0f * tol, kMinCell);
  std::vector<Range> ranges(n);
  std::uint64_t entries = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ranges[i] = range_of(boxes[i], tol, cell);
    if (ranges[i].xspan() <= kSpanLimit && ranges[i].yspan() <= kSpanLimit)
      entries += static_cast<std::uint64_t>(ranges[i].xspan() + 1) * static_cast<std::uint64_t>(ranges[i].yspan() + 1);
  }
  if (entries > kMaxBucketEntries) {
    log().debug("cluster_rects: {} boxes need {} bucket entries (cap {}); clustering nothing", n, entries,
                kMaxBucketEntries);
    return {};
  }
  UnionFind uf(n);
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::size_t>> buckets;
  std::vector<std::size_t> oversized;
  for (std::size_t i = 0; i < n; ++i) {
    const Range& r = ranges[i];
    if (r.xspan() > kSpanLimit || r.yspan() > kSpanLimit) {
      oversized.push_back(i);
      continue;
    }
    for (std::int32_t bx = r.x0; bx <= r.x1; ++bx)
      for (std::int32_t by = r.y0; by <= r.y1; ++by) buckets[{bx, by}].push_back(i);
  }
  std::map<std::int32_t, std::vector<std::int32_t>> row_index;
  for (const auto& [key, list] : buckets) {
    union_touching_in_group(uf, boxes, list, tol);
    row_index[key.second].push_back(key.first);
  }
  // Oversized boxes against the bucketed ones.
  for (std::size_t o : oversized) {
    if (uf.set_size(o) >= kGroupCap) continue;
    const Range& r = ranges[o];
    bool full = false;
    for (auto row = row_index.lower_bound(r.y0); row != row_index.end() && row->first <= r.y1 && !full; ++row) {
      const auto& xs = row->second;
      for (auto x = std::lower_bound(xs.begin(), xs.end(), r.x0); x != xs.end() && *x <= r.x1 && !full; ++x) {
        std::size_t tests = 0;
        for (std::size_t b : buckets[{*x, row->first}]) {
          if (uf.set_size(b) >= kGroupCap) continue;
          if (++tests > kMaxTouchTests) break;
          if (boxes_touch(boxes[o], boxes[b], tol)) {
            uf.unite(o, b);
            if (uf.set_size(o) >= kGroupCap) {
              full = true;
              break;
            }
          }
        }
      }
    }
  }
  // Oversized boxes among themselves: one capped all-pairs pass.
  union_touching_in_group(uf, boxes, oversized, tol);

  std::map<std::size_t, RectCluster> groups;
  for (std::size_t i = 0; i < n; ++i) groups[uf.find(i)].push_back(i);
  std::vector<std::pair<std::uint64_t, RectCluster>> keyed;
  for (auto& [root, members] : groups)
    if (members.size() >= min_size) keyed.emplace_back(root, std::move(members));
  common::stable_sort(keyed, [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<RectCluster> out;
  for (auto& [root, members] : keyed) out.push_back(std::move(members));
  return out;
}

}  // namespace folioscan::tables::detect_rects
