// The edges of the white between two columns.
#include "folioscan/layout/gutter_edges.h"

#include <cmath>
#include <map>

#include "folioscan/layout/item_measures.h"

namespace folioscan::layout {
namespace {

// Two column lines side by side leave (nearly) the whole white between the
// columns; the column edges are sought this far from the gutter and need
// this many lines starting or ending there.
constexpr float kGutterWidthShare = 0.8f;
constexpr float kEdgeReach = 30.0f;
constexpr std::size_t kMinEdgeLines = 3;
constexpr float kEdgeMatch = 1.5f;
constexpr float kLeftEdgeWidthShare = 0.5f;

// Whole-point values among those in (lo, hi) that at least kMinEdgeLines
// share, with their counts: where the lines of a column start or end.
std::map<long, std::size_t> shared_edges(const std::vector<float>& values, float lo, float hi) {
  std::map<long, std::size_t> counts;
  for (float v : values)
    if (v > lo && v < hi) ++counts[std::lround(v)];
  std::erase_if(counts, [](const auto& kv) { return kv.second < kMinEdgeLines; });
  return counts;
}

// The most shared of them.
std::optional<float> common_edge(const std::map<long, std::size_t>& edges) {
  std::optional<float> edge;
  std::size_t best = 0;
  for (const auto& [x, count] : edges)
    if (count > best) {
      best = count;
      edge = static_cast<float>(x);
    }
  return edge;
}

}  // namespace

GutterEdges measured_gutter(const std::vector<common::TextItem>& items, float g) {
  std::vector<float> starts, ends;
  for (const auto& it : items) {
    starts.push_back(it.x);
    ends.push_back(item_right(it));
  }
  GutterEdges e;
  const auto start_edges = shared_edges(starts, g - kGutterSlack, g + kEdgeReach);
  for (const auto& [x, count] : start_edges) e.right_starts.push_back(static_cast<float>(x));
  e.right_start = common_edge(start_edges);
  // The left column's edge is where its longest lines end: ragged lines
  // share ends inside the column by chance.
  for (const auto& [x, count] : shared_edges(ends, g - kEdgeReach, g + kGutterSlack))
    if (!e.right_start || static_cast<float>(x) < *e.right_start) e.left_end = static_cast<float>(x);
  if (e.left_end && e.right_start && *e.right_start > *e.left_end) e.width = *e.right_start - *e.left_end;
  return e;
}

bool gutter_white(const GutterEdges& e, float end, float next) {
  if (!e.width || next - end >= kGutterWidthShare * *e.width) return true;
  for (float x : e.right_starts)
    if (std::fabs(next - x) <= kEdgeMatch) return true;
  return e.left_end && std::fabs(end - *e.left_end) <= kEdgeMatch && next - end >= kLeftEdgeWidthShare * *e.width;
}

}  // namespace folioscan::layout
