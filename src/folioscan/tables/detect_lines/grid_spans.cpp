#include "folioscan/tables/detect_lines/grid_spans.h"

#include <algorithm>
#include <cmath>

#include "folioscan/tables/detect_rects/detect_rects.h"

namespace folioscan::tables::detect_lines {
namespace {

// The largest page a PDF may have is 14,400 units a side (user units of
// 1/72 inch); a span longer than this is no table's.
constexpr float kMaxPageExtent = 14'400.0f;
// A gap of more than this many median gaps (and more than kMinRunBreak)
// parts two runs of rules.
constexpr float kRunBreakFactor = 4.0f;
constexpr float kMinRunBreak = 36.0f;

}  // namespace

std::pair<float, float> column_rules_span(const std::vector<RuleLine>& vertical) {
  std::vector<std::pair<float, int>> events;  // (y, +1 at a start, -1 at an end)
  for (const auto& v : vertical) {
    if (std::isnan(v.start) || std::isnan(v.end)) continue;
    events.emplace_back(v.start, 1);
    events.emplace_back(v.end, -1);
  }
  if (events.empty()) return {NAN, NAN};
  if (events.size() == 2) return {events[0].first, events[1].first};
  // Starts before ends at one y, so rules that only touch still cover it.
  std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
    return a.first < b.first || (a.first == b.first && a.second > b.second);
  });
  float low = NAN, high = NAN;
  int depth = 0;
  for (const auto& [y, step] : events) {
    if (step < 0 && depth >= 2) high = y;
    depth += step;
    if (step > 0 && depth == 2 && std::isnan(low)) low = y;
  }
  return {low, high};
}

bool span_is_unbounded(std::pair<float, float> span) {
  return !std::isfinite(span.first) || !std::isfinite(span.second) || span.second - span.first > kMaxPageExtent;
}

std::pair<float, float> densest_rule_run(const std::vector<float>& positions, std::pair<float, float> span) {
  if (positions.empty()) return span;
  const float pitch = median_gap(detect_rects::merge_close_edges(positions, kEdgeSnap));
  const float limit = std::fmax(kRunBreakFactor * pitch, kMinRunBreak);
  std::size_t best_first = 0, best_count = 0;
  for (std::size_t first = 0; first < positions.size();) {
    std::size_t end = first + 1;
    while (end < positions.size() && positions[end] - positions[end - 1] <= limit) ++end;
    if (end - first > best_count) {
      best_first = first;
      best_count = end - first;
    }
    first = end;
  }
  return {positions[best_first], positions[best_first + best_count - 1]};
}

}  // namespace folioscan::tables::detect_lines
