// Narrow valleys.
#include "folioscan/layout/narrow_valleys.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "folioscan/layout/coverage_valleys.h"
#include "folioscan/layout/item_measures.h"
#include "folioscan/layout/layout_log.h"
#include "folioscan/layout/steady_gutter.h"

namespace folioscan::layout {
namespace {

// A narrow valley's right side starts a column when, of the items beginning
// within kColumnEdgeReach points past it, this many and this share begin at one x
// (within a point).
constexpr float kColumnEdgeReach = 12.0f;
constexpr std::size_t kMinEdgeStarts = 5;
constexpr float kMinEdgeShare = 0.5f;
// A column this many times as wide as the other may hold two.
constexpr float kDoubleWidthShare = 1.6f;
// Narrow valleys beside plain ones are tested for a column edge at most
// this many times per call.
constexpr std::size_t kMaxEdgeTries = 16;

// The boundary a narrow valley inside `span` makes between the span's
// items, when it leaves both parts a third of the span at least.
std::optional<float> narrow_boundary_within(const NarrowValleys& narrow, const ColumnSpan& span, const ItemRefs& inside,
                                            std::uint32_t page) {
  const float third = (span.second - span.first) / 3.0f;
  std::vector<Valley> within;
  for (const Valley& v : narrow.valleys) {
    const float c = static_cast<float>(v.start + v.end) * 0.5f * narrow.bin_width + narrow.left;
    if (c > span.first + third && c < span.second - third) within.push_back(v);
  }
  if (within.empty()) return std::nullopt;
  const auto r = validate_valleys(within, inside, narrow.left, narrow.bin_width, narrow.right, page, true,
                                  {narrow.histogram});
  if (r.size() != 2) return std::nullopt;
  return r.front().second;
}

}  // namespace

bool column_edge_after(const ItemRefs& items, float c) {
  std::map<int, std::size_t> starts;
  std::size_t total = 0;
  for (const common::TextItem* it : items)
    if (it->x >= c && it->x <= c + kColumnEdgeReach) {
      ++starts[static_cast<int>(std::lround(it->x))];
      ++total;
    }
  std::size_t best = 0;
  for (const auto& [x, n] : starts) {
    const auto next = starts.find(x + 1);
    best = std::max(best, n + (next == starts.end() ? 0 : next->second));
  }
  return best >= kMinEdgeStarts && static_cast<float>(best) >= kMinEdgeShare * static_cast<float>(total);
}

std::vector<ColumnSpan> split_double_width(std::vector<ColumnSpan> spans, const ItemRefs& items, std::uint32_t page,
                                           const NarrowValleys& narrow) {
  if (spans.size() != 2) return spans;
  const float w0 = spans[0].second - spans[0].first, w1 = spans[1].second - spans[1].first;
  const std::size_t wide = w0 >= w1 ? 0 : 1;
  if (!(std::max(w0, w1) >= kDoubleWidthShare * std::min(w0, w1))) return spans;
  const ColumnSpan span = spans[wide];
  ItemRefs inside;
  for (const common::TextItem* it : items) {
    const float mid = item_mid(*it);
    if (mid >= span.first && mid <= span.second && item_right(*it) - it->x <= span.second - span.first)
      inside.push_back(it);
  }
  auto inner = steady_gutter_columns(inside, span.first, span.second, page);
  if (!inner || inner->size() != 2)
    if (const auto b = narrow_boundary_within(narrow, span, inside, page))
      inner = std::vector<ColumnSpan>{{span.first, *b}, {*b, span.second}};
  if (!inner || inner->size() != 2) return spans;
  layout::log::layout().debug("page {}: a column twice as wide as the other holds two, parted at {}", page,
                             inner->front().second);
  spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(wide));
  spans.insert(spans.begin() + static_cast<std::ptrdiff_t>(wide), inner->begin(), inner->end());
  return spans;
}

std::vector<Valley> with_edged_narrow(const std::vector<Valley>& plain, const std::vector<Valley>& narrow,
                                      const ItemRefs& items, float left, float bin_width) {
  std::vector<Valley> all = plain;
  std::size_t tries = 0;
  for (const Valley& v : narrow) {
    if (overlaps_any(plain, v)) continue;
    if (tries++ >= kMaxEdgeTries) break;
    if (column_edge_after(items, static_cast<float>(v.start + v.end) * 0.5f * bin_width + left)) all.push_back(v);
  }
  std::sort(all.begin(), all.end(), [](const Valley& a, const Valley& b) { return a.start < b.start; });
  return all;
}

}  // namespace folioscan::layout
