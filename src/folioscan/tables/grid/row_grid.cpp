// Row positions from clustered item heights, and the nearest-row test that
// places one item into a row.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "folioscan/common/float_orderings.h"
#include "folioscan/tables/grid/grid.h"

namespace folioscan::tables::grid {
namespace {

// Rows lie at least this share of the median font size apart, and never
// closer than the floor.
constexpr float kRowThresholdShare = 0.8f;
constexpr float kMinRowThreshold = 4.0f;

}  // namespace

std::vector<float> row_positions(const std::vector<IndexedItem>& items) {
  if (items.empty()) return {};
  std::vector<float> ys, sizes;
  ys.reserve(items.size());
  sizes.reserve(items.size());
  for (const auto& entry : items) {
    // A NaN y is no place on the page: it would make its cluster's mean NaN
    // and so swallow every row after it.
    if (!std::isnan(entry.second->y)) ys.push_back(entry.second->y);
    sizes.push_back(entry.second->font_size);
  }
  if (ys.empty()) return {};
  common::sort_f32_desc(ys);
  common::sort_f32_asc(sizes);
  const float median_size = sizes[sizes.size() / 2];
  const float threshold = std::fmax(kRowThresholdShare * median_size, kMinRowThreshold);

  // The running sum is the cluster's sum in order, so its mean is the one a
  // fresh sum would give, without going over the cluster again.
  std::vector<float> rows;
  float sum = -0.0f + ys.front();
  std::size_t count = 1;
  for (std::size_t i = 1; i < ys.size(); ++i) {
    const float mean = sum / static_cast<float>(count);
    if (mean - ys[i] >= threshold) {
      rows.push_back(mean);
      sum = -0.0f + ys[i];
      count = 1;
    } else {
      sum += ys[i];
      ++count;
    }
  }
  rows.push_back(sum / static_cast<float>(count));
  return rows;
}

NearestPosition nearest_row(const std::vector<float>& rows, float key) {
  if (rows.empty()) return {};
  // Starting from +inf, a NaN distance never wins, and a NaN position cannot
  // shadow the real ones.
  std::size_t best = 0;
  float best_d = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const float d = std::fabs(key - rows[i]);
    if (d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return {best_d < kRowReach, best};
}

RowLookup::RowLookup(const std::vector<float>& rows) : rows_(rows) {
  for (std::size_t i = 0; i < rows.size() && descending_; ++i)
    descending_ = !std::isnan(rows[i]) && (i == 0 || !(rows[i] > rows[i - 1]));
}

NearestPosition RowLookup::nearest(float key) const {
  if (!descending_ || rows_.empty()) return nearest_row(rows_, key);
  if (std::isnan(key)) return {};
  // The distance falls as a row comes down towards the key and grows below
  // it, so the nearest is among the last rows above the key and the first
  // one at or below it; the upper wins a tie, as in the scan.
  const auto below = std::partition_point(rows_.begin(), rows_.end(), [&](float r) { return r > key; });
  std::size_t best = 0;
  float best_d = std::numeric_limits<float>::infinity();
  if (below != rows_.begin()) {
    // Distances above the key only shrink going down, so the first row at
    // the smallest of them is found by halving too (copies, and distances
    // that round alike, are ties the scan gives to the first).
    const float above_d = std::fabs(key - *(below - 1));
    const auto first =
        std::partition_point(rows_.begin(), below, [&](float r) { return std::fabs(key - r) > above_d; });
    best = static_cast<std::size_t>(first - rows_.begin());
    best_d = above_d;
  }
  if (below != rows_.end()) {
    const float d = std::fabs(key - *below);
    if (d < best_d) {
      best = static_cast<std::size_t>(below - rows_.begin());
      best_d = d;
    }
  }
  // A scan keeps index 0 when no distance is finite.
  if (!(best_d < std::numeric_limits<float>::infinity())) return {false, 0};
  return {best_d < kRowReach, best};
}

}  // namespace folioscan::tables::grid
