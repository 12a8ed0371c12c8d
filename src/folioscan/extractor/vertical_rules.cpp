#include "folioscan/extractor/vertical_rules.h"

#include <algorithm>
#include <cmath>

namespace folioscan::extractor {
namespace {

// A rule is at most this wide and at least this tall (points): thinner or
// shorter marks are glyph parts, bars of a chart or a box's corner.
constexpr float kMaxRuleWidth = 2.0f;
constexpr float kMinRuleHeight = 5.0f;
// How far a rule may reach into the items on either side of the gap.
constexpr float kReach = 0.5f;

}  // namespace

VerticalRules::VerticalRules(const std::vector<common::PageRect>& rects, const std::vector<common::PageLine>& lines) {
  for (const auto& r : rects) {
    const float w = std::fabs(r.width), h = std::fabs(r.height);
    if (!(w <= kMaxRuleWidth && h >= kMinRuleHeight)) continue;
    const float y0 = std::min(r.y, r.y + r.height);
    rules_.push_back({std::min(r.x, r.x + r.width) + w / 2, y0, y0 + h, r.page});
  }
  for (const auto& l : lines) {
    if (!(std::fabs(l.x1 - l.x2) <= 1.0f && std::fabs(l.y1 - l.y2) >= kMinRuleHeight)) continue;
    rules_.push_back({(l.x1 + l.x2) / 2, std::min(l.y1, l.y2), std::max(l.y1, l.y2), l.page});
  }
  std::erase_if(rules_, [](const Rule& r) { return !std::isfinite(r.x) || !std::isfinite(r.y0) || !std::isfinite(r.y1); });
  std::sort(rules_.begin(), rules_.end(), [](const Rule& a, const Rule& b) { return a.x < b.x; });
}

bool VerticalRules::between(std::uint32_t page, float x0, float x1, float y) const {
  if (rules_.empty() || !(x0 <= x1 + kReach)) return false;
  const float lo = std::min(x0, x1) - kReach, hi = std::max(x0, x1) + kReach;
  auto it = std::lower_bound(rules_.begin(), rules_.end(), lo, [](const Rule& r, float x) { return r.x < x; });
  for (; it != rules_.end() && it->x <= hi; ++it) {
    if (it->page == page && it->y0 <= y && y <= it->y1) return true;
  }
  return false;
}

}  // namespace folioscan::extractor
