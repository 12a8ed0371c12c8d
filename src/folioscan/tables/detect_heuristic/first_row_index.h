// "Join the first row, in order of creation, whose y lies within `reach` of
// the item's, else open a row": the rule both of the detector's row
// groupings follow. A walk over all rows per item is quadratic on a tall
// page; since a row is opened only when no row lies within reach, row keys
// lie at least `reach` apart, so an ordered index of them holds at most two
// candidates for any y, and the walk becomes a look-up with the same answer.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>

namespace folioscan::tables::detect_heuristic {

class FirstRowIndex {
 public:
  explicit FirstRowIndex(float reach) : reach_(reach) {}

  // The first row within reach of y, or none; a NaN or infinite y is within
  // reach of nothing (the distance is NaN or infinite).
  std::optional<std::size_t> find(float y) const {
    if (!std::isfinite(y)) return std::nullopt;
    // Widen the searched key range by a few units in the last place so that
    // float rounding of |key - y| cannot hide a row the plain test accepts.
    const double slack = std::fabs(static_cast<double>(y)) * 1e-6 + 1e-3;
    const double lo = static_cast<double>(y) - reach_ - slack;
    const double hi = static_cast<double>(y) + reach_ + slack;
    std::optional<std::size_t> best;
    for (auto it = rows_.lower_bound(lo); it != rows_.end() && it->first <= hi; ++it) {
      if (!(std::fabs(static_cast<float>(it->first) - y) < reach_)) continue;
      if (!best || it->second < *best) best = it->second;
    }
    return best;
  }

  // Records that row `index` was opened at y.
  void add(float y, std::size_t index) {
    if (std::isfinite(y)) rows_.emplace(static_cast<double>(y), index);
  }

 private:
  float reach_;
  std::multimap<double, std::size_t> rows_;
};

}  // namespace folioscan::tables::detect_heuristic
