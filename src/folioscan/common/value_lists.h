// Small rewrites of coordinate lists shared by the converter's stages: pairs
// ordered by their first member and near-duplicate removal, the most frequent
// key of a count map and the summed extents of an extent map.
#pragma once

#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"

namespace folioscan::common {

struct FloatPair {
  float first = 0;
  float second = 0;
};

// By `first` ascending under totalOrder; `second` is no tie-break, so pairs
// with one `first` keep their input order.
inline void order_pairs_by_first(std::vector<FloatPair>& v) {
  stable_sort(v, [](const FloatPair& a, const FloatPair& b) { return total_less(a.first, b.first); });
}

// Values within this distance of the last kept value are near duplicates.
inline constexpr float kNearValueTolerance = 2.0f;

// Keeps the first value and every value more than 2 away from the last value
// kept (not from its predecessor); a NaN always stays. In place, one pass.
inline void dedup_near_values(std::vector<float>& v) {
  if (v.size() < 2) return;
  std::size_t kept = 1;
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (std::fabs(v[i] - v[kept - 1]) <= kNearValueTolerance) continue;
    v[kept++] = v[i];
  }
  v.resize(kept);
}

// The entry with the largest count; ties go to the smallest key (the map's
// order). None for an empty map.
template <typename Key, typename Count>
std::optional<std::pair<Key, Count>> most_frequent_map_key(const std::map<Key, Count>& counts) {
  std::optional<std::pair<Key, Count>> best;
  for (const auto& [key, count] : counts) {
    if (!best || count > best->second) best = std::pair<Key, Count>(key, count);
  }
  return best;
}

// `total` plus (high - low) of every (low, high) value, added in single
// precision in the map's order; a negative extent counts with its sign.
template <typename ExtentMap>
float map_extent_sum(const ExtentMap& extents, float total) {
  for (const auto& [key, extent] : extents) total += extent.second - extent.first;
  return total;
}

}  // namespace folioscan::common
