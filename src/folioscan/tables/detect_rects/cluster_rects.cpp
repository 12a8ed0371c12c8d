// Connected groups of touching boxes. Boxes go into buckets of a coarse grid
// and meet only the boxes of their own buckets; very large boxes are handled
// apart, every loop is capped and a group stops growing at kGroupCap. The
// bucket entries are one flat sorted list, and the grid is coarsened until
// they fit a small multiple of the boxes, so large overlapping boxes cost
// memory in proportion to their number, not to their area.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>

#include "folioscan/tables/detect_rects/detect_rects_internal.h"

namespace folioscan::tables::detect_rects {
namespace {

constexpr std::size_t kGroupCap = 2000;
constexpr std::size_t kMaxTouchTests = 16384;
constexpr std::int32_t kSpanLimit = 64;
constexpr float kBucketClamp = 1'000'000.0f;
constexpr float kMinCell = 64.0f;
// Bucket entries allowed per box (plus a floor for small pages) before the
// grid is coarsened; and the coarsest grid tried.
constexpr std::uint64_t kEntriesPerBox = 16, kMinEntryBudget = 4096;
constexpr int kMaxCoarsening = 24;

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

// a's root is kept across the scan of its partners: only a union with a
// changes it.
template <typename Group>
void union_touching_in_group(UnionFind& uf, const std::vector<RectBox>& boxes, const Group& group, float tol) {
  std::size_t tests = 0;
  for (std::size_t j = 0; j < group.size(); ++j) {
    const std::size_t a = group[j];
    std::size_t ra = uf.find(a);
    if (uf.root_size(ra) >= kGroupCap) continue;
    const RectBox& box = boxes[a];
    for (std::size_t k = j + 1; k < group.size(); ++k) {
      const std::size_t b = group[k];
      const std::size_t rb = uf.find(b);
      if (uf.root_size(rb) >= kGroupCap) continue;
      if (++tests > kMaxTouchTests) return;
      // Boxes already in one set count as tested; joining them changes nothing.
      if (ra == rb) continue;
      if (boxes_touch(box, boxes[b], tol)) {
        ra = uf.unite_roots(ra, rb);
        if (uf.root_size(ra) >= kGroupCap) break;
      }
    }
  }
}

using KeyMap = std::map<std::int32_t, std::vector<std::size_t>>;

// Joins box `a` with the touching boxes listed under the keys first..last,
// each box tested once.
void grow_cluster(UnionFind& uf, const std::vector<RectBox>& boxes, std::size_t a, const KeyMap& map,
                  std::int32_t first, std::int32_t last, float tol) {
  if (uf.set_size(a) >= kGroupCap) return;
  std::vector<std::size_t> seen;
  std::size_t tests = 0;
  for (auto it = map.lower_bound(first); it != map.end() && it->first <= last; ++it)
    for (std::size_t g : it->second) {
      if (std::find(seen.begin(), seen.end(), g) != seen.end()) continue;
      seen.push_back(g);
      if (tests >= kMaxTouchTests) return;
      if (g == a || uf.set_size(g) >= kGroupCap) continue;
      ++tests;
      if (boxes_touch(boxes[a], boxes[g], tol)) {
        uf.unite(a, g);
        if (uf.set_size(a) >= kGroupCap) return;
      }
    }
}

// Boxes too large for the bucket grid, among themselves: wide ones by their
// rows, tall ones by their columns, big ones by coarse rows, then the
// crossings of the three kinds when there are few enough of them.
void join_oversized(UnionFind& uf, const std::vector<RectBox>& boxes, const std::vector<Range>& ranges,
                    const std::vector<std::size_t>& oversized, float tol, float cell) {
  constexpr std::uint64_t kMaxCrossPairs = 16384;
  KeyMap column_map, row_map, big_map;
  std::vector<std::size_t> wide, big;
  const float coarse = cell * static_cast<float>(kSpanLimit);
  for (std::size_t o : oversized) {
    const Range& r = ranges[o];
    if (r.yspan() <= kSpanLimit) {
      wide.push_back(o);
      for (std::int32_t by = r.y0; by <= r.y1; ++by) row_map[by].push_back(o);
    } else if (r.xspan() <= kSpanLimit) {
      for (std::int32_t bx = r.x0; bx <= r.x1; ++bx) column_map[bx].push_back(o);
    } else {
      big.push_back(o);
      const std::int32_t c0 = bucket(boxes[o].y - tol, coarse), c1 = bucket(boxes[o].y + boxes[o].height + tol, coarse);
      if (c1 - c0 <= kSpanLimit)
        for (std::int32_t k = c0; k <= c1; ++k) big_map[k].push_back(o);
      else
        big_map[std::numeric_limits<std::int32_t>::min()].push_back(o);
    }
  }
  for (const KeyMap* m : {&column_map, &row_map, &big_map})
    for (const auto& [key, list] : *m) union_touching_in_group(uf, boxes, list, tol);
  const std::uint64_t w = wide.size(), b = big.size(), t = oversized.size() - wide.size() - big.size();
  // A product that overflows counts as too large.
  std::uint64_t wb_t = 0, w_b = 0, cross = 0;
  if (__builtin_mul_overflow(w + b, t, &wb_t) || __builtin_mul_overflow(w, b, &w_b) ||
      __builtin_add_overflow(wb_t, w_b, &cross))
    return;
  if (cross < 1 || cross > kMaxCrossPairs) return;
  for (const auto* list : {&wide, &big})
    for (std::size_t o : *list) grow_cluster(uf, boxes, o, column_map, ranges[o].x0, ranges[o].x1, tol);
  for (std::size_t o : big) grow_cluster(uf, boxes, o, row_map, ranges[o].y0, ranges[o].y1, tol);
}

}  // namespace

bool boxes_touch(const RectBox& a, const RectBox& b, float tol) {
  // Written as negated gaps so that a NaN coordinate counts as touching.
  return !(b.y - tol > a.y + a.height + tol) && !(b.x - tol > a.x + a.width + tol) &&
         !(a.x - tol > b.x + b.width + tol) && !(a.y - tol > b.y + b.height + tol);
}

namespace {

// Bucket entries of the boxes with both spans within kSpanLimit.
std::uint64_t bucket_entries(const std::vector<Range>& ranges) {
  std::uint64_t entries = 0;
  for (const auto& r : ranges)
    if (r.xspan() <= kSpanLimit && r.yspan() <= kSpanLimit)
      entries += static_cast<std::uint64_t>(r.xspan() + 1) * static_cast<std::uint64_t>(r.yspan() + 1);
  return entries;
}

struct BucketEntry {
  std::int32_t bx, by;
  std::size_t box;
};
bool entry_less(const BucketEntry& a, const BucketEntry& b) {
  return a.bx != b.bx ? a.bx < b.bx : a.by != b.by ? a.by < b.by : a.box < b.box;
}

}  // namespace

RectGroups group_touching_rects(const std::vector<RectBox>& boxes, float tol) {
  const std::size_t n = boxes.size();
  const std::uint64_t budget = std::max<std::uint64_t>(kEntriesPerBox * n, kMinEntryBudget);
  float cell = std::max(4.0f * tol, kMinCell);
  std::vector<Range> ranges(n);
  for (int coarsening = 0;; ++coarsening) {
    for (std::size_t i = 0; i < n; ++i) ranges[i] = range_of(boxes[i], tol, cell);
    const std::uint64_t entries = bucket_entries(ranges);
    if (entries <= budget) break;
    if (coarsening == kMaxCoarsening || !std::isfinite(cell * 2)) {
      log().debug("cluster_rects: {} boxes need {} bucket entries (budget {}); clustering nothing", n, entries, budget);
      return RectGroups{};
    }
    cell *= 2;
  }
  if (cell > std::max(4.0f * tol, kMinCell))
    log().debug("cluster_rects: {} boxes bucketed with {}-point cells", n, cell);
  UnionFind uf(n);
  std::vector<BucketEntry> entries;
  std::vector<std::size_t> oversized;
  for (std::size_t i = 0; i < n; ++i) {
    const Range& r = ranges[i];
    if (r.xspan() > kSpanLimit || r.yspan() > kSpanLimit) {
      oversized.push_back(i);
      continue;
    }
    for (std::int32_t bx = r.x0; bx <= r.x1; ++bx)
      for (std::int32_t by = r.y0; by <= r.y1; ++by) entries.push_back({bx, by, i});
  }
  std::sort(entries.begin(), entries.end(), entry_less);
  // One bucket: a run of entries with one key, [begin, end) in `members`.
  struct Bucket {
    std::int32_t bx, by;
    std::size_t begin, end;
  };
  std::vector<std::size_t> members;
  members.reserve(entries.size());
  std::vector<Bucket> buckets;
  for (const auto& e : entries) {
    if (buckets.empty() || buckets.back().bx != e.bx || buckets.back().by != e.by)
      buckets.push_back({e.bx, e.by, members.size(), members.size()});
    members.push_back(e.box);
    ++buckets.back().end;
  }
  std::vector<BucketEntry>().swap(entries);
  auto bucket_members = [&](const Bucket& b) {
    return std::span<const std::size_t>(members.data() + b.begin, b.end - b.begin);
  };
  auto find_bucket = [&](std::int32_t bx, std::int32_t by) -> const Bucket* {
    auto it = std::lower_bound(buckets.begin(), buckets.end(), std::make_pair(bx, by),
                               [](const Bucket& b, const std::pair<std::int32_t, std::int32_t>& k) {
                                 return b.bx != k.first ? b.bx < k.first : b.by < k.second;
                               });
    return it != buckets.end() && it->bx == bx && it->by == by ? &*it : nullptr;
  };
  std::map<std::int32_t, std::vector<std::int32_t>> row_index;
  for (const auto& b : buckets) {
    union_touching_in_group(uf, boxes, bucket_members(b), tol);
    row_index[b.by].push_back(b.bx);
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
        for (std::size_t b : bucket_members(*find_bucket(*x, row->first))) {
          const std::size_t rb = uf.find(b);
          if (uf.root_size(rb) >= kGroupCap) continue;
          if (++tests > kMaxTouchTests) break;
          if (boxes_touch(boxes[o], boxes[b], tol)) {
            const std::size_t ro = uf.unite_roots(uf.find(o), rb);
            if (uf.root_size(ro) >= kGroupCap) {
              full = true;
              break;
            }
          }
        }
      }
    }
  }
  join_oversized(uf, boxes, ranges, oversized, tol, cell);

  // Every set, ordered by its representative, each listing its boxes in
  // ascending order.
  std::vector<std::size_t> slot(n, n);
  std::vector<std::size_t> roots;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = uf.find(i);
    if (slot[r] == n) {
      slot[r] = 0;
      roots.push_back(r);
    }
  }
  std::sort(roots.begin(), roots.end());
  RectGroups out;
  out.starts.reserve(roots.size() + 1);
  std::size_t next = 0;
  for (std::size_t r : roots) {
    out.starts.push_back(next);
    slot[r] = next;
    next += uf.root_size(r);
  }
  out.starts.push_back(next);
  out.members.resize(n);
  for (std::size_t i = 0; i < n; ++i) out.members[slot[uf.find(i)]++] = i;
  return out;
}

std::vector<RectCluster> RectGroups::at_least(std::size_t min_size) const {
  std::vector<RectCluster> out;
  for (std::size_t g = 0; g + 1 < starts.size(); ++g)
    if (starts[g + 1] - starts[g] >= min_size)
      out.emplace_back(members.begin() + static_cast<std::ptrdiff_t>(starts[g]),
                       members.begin() + static_cast<std::ptrdiff_t>(starts[g + 1]));
  return out;
}

std::vector<RectCluster> cluster_rects(const std::vector<RectBox>& boxes, float tol, std::size_t min_size) {
  return group_touching_rects(boxes, tol).at_least(min_size);
}

}  // namespace folioscan::tables::detect_rects
