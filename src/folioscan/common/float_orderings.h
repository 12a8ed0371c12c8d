// Named orderings of floats and float-keyed pairs, all under totalOrder, with
// their whole-list stable sorts.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"

namespace folioscan::common {

inline void sort_f32_asc(std::vector<float>& v) {
  stable_sort(v, [](float a, float b) { return total_less(a, b); });
}
inline void sort_f32_desc(std::vector<float>& v) {
  stable_sort(v, [](float a, float b) { return total_greater(a, b); });
}
inline void sort_f64_desc(std::vector<double>& v) {
  stable_sort(v, [](double a, double b) { return total_greater(a, b); });
}

// Records led by a float key; the payload rides along.
template <typename Payload>
void sort_f32_keyed_asc(std::vector<std::pair<float, Payload>>& v) {
  stable_sort(v, [](const auto& a, const auto& b) { return total_less(a.first, b.first); });
}
template <typename Payload>
void sort_f32_keyed_desc(std::vector<std::pair<float, Payload>>& v) {
  stable_sort(v, [](const auto& a, const auto& b) { return total_greater(a.first, b.first); });
}

// The half-point cell of a coordinate (v x 2 truncated, saturating; NaN is 0),
// which groups near-equal rectangle edges for duplicate removal.
constexpr std::int32_t half_point_cell(float v) {
  float p = v * 2.0f;
  if (p != p) return 0;
  if (p > 2147483520.0f) return 2147483647;
  if (p < -2147483648.0f) return -2147483647 - 1;
  return static_cast<std::int32_t>(p);
}

// Float to i32 conversions of size and position keys: saturating at the i32
// limits, NaN giving 0. `trunc` goes toward zero, `round` to the nearest
// integer with halves away from zero.
inline std::int32_t saturate_i32(double v) {
  if (v != v) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(v);
}
inline std::int32_t trunc_to_i32(float v) { return saturate_i32(std::trunc(static_cast<double>(v))); }
inline std::int32_t round_to_i32(float v) { return saturate_i32(std::round(static_cast<double>(v))); }

}  // namespace folioscan::common
