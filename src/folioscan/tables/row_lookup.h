// The row of a key among row positions sorted top first: the first position
// (in list order) within a tolerance, found by halving instead of a scan, so
// that placing every item of a crowded page stays near-linear.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace folioscan::tables {

// `rows` is descending under the total order, so NaN positions (which no key
// is near) can only sit at its two ends. `inclusive` takes a distance equal to
// the tolerance as within.
inline std::optional<std::size_t> first_row_within(const std::vector<float>& rows, float key, float tolerance,
                                                   bool inclusive) {
  auto first = rows.begin(), last = rows.end();
  while (first != last && std::isnan(*first)) ++first;
  while (last != first && std::isnan(*(last - 1))) --last;
  // p - key falls along the list (rounding keeps it monotone), so the
  // positions too far above form a prefix and the first one past it is the
  // only candidate: every later one lies lower still.
  auto it = std::partition_point(first, last, [&](float p) {
    const float above = p - key;
    return inclusive ? above > tolerance : above >= tolerance;
  });
  if (it == last) return std::nullopt;
  const float d = std::fabs(*it - key);
  if (inclusive ? !(d <= tolerance) : !(d < tolerance)) return std::nullopt;
  return static_cast<std::size_t>(it - rows.begin());
}

}  // namespace folioscan::tables
