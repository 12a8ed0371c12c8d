/*
 * Reduces rule positions to whole tenths, so they can be looked up in an integer hash set; 72.04
 * becomes 720. NaN shares key 0, and new keys join those already in the set.
 */
#include <cmath>
#include <limits>

#include "folioscan/tables/detect_lines/detect_lines.h"

namespace folioscan::tables::detect_lines {
namespace {

constexpr float kKeysPerPoint = 10.0f;

}  // namespace

std::int32_t rule_position_key(const RuleLine& rule) {
  const float k = std::round(rule.position * kKeysPerPoint);
  if (std::isnan(k)) return 0;
  // 2^31 is exact in f32; every float below it converts without overflow.
  constexpr float kLimit = 2147483648.0f;
  // Saturates, infinities included, because casting an out-of-range float is undefined.
  if (k >= kLimit) return std::numeric_limits<std::int32_t>::max();
  if (k <= -kLimit) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(k);
}

void rule_position_keys(const std::vector<RuleLine>& rules, std::unordered_set<std::int32_t>& keys) {
  for (const auto& r : rules) keys.insert(rule_position_key(r));
}

}  // namespace folioscan::tables::detect_lines
