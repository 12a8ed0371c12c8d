/*
 * Answers range queries over a page by binary search in sorted index lists instead of scanning
 * every item or box. Items are sorted once by y; boxes are split into height classes, each sorted
 * by lower edge. Both leave out coordinates that would break the ordering.
 */
#include "folioscan/tables/detect_lines/rule_indexes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace folioscan::tables::detect_lines {
namespace {

constexpr int kUnboundedClass = std::numeric_limits<float>::max_exponent + 1;  // 2 to it is infinite

}  // namespace

// Keeps a pointer to `items`, so the vector must outlive the index and its y values must not
// change.
ItemsByY::ItemsByY(const std::vector<common::TextItem>& items, std::uint32_t page) : items_(&items), page_(page) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].page == page && !std::isnan(items[i].y)) by_y_.push_back(i);
  std::stable_sort(by_y_.begin(), by_y_.end(), [&](std::size_t a, std::size_t b) { return items[a].y < items[b].y; });
}

// The matches are sorted back from y order into item order. Searching for `last` from `first`
// onwards makes an inverted range come out empty.
std::vector<std::size_t> ItemsByY::closed(float lo, float hi) const {
  const auto& items = *items_;
  auto first = std::lower_bound(by_y_.begin(), by_y_.end(), lo, [&](std::size_t i, float v) { return items[i].y < v; });
  auto last = std::upper_bound(first, by_y_.end(), hi, [&](float v, std::size_t i) { return v < items[i].y; });
  std::vector<std::size_t> in(first, last);
  std::sort(in.begin(), in.end());
  return in;
}

std::vector<std::size_t> ItemsByY::open(float lo, float hi) const {
  const auto& items = *items_;
  auto first = std::upper_bound(by_y_.begin(), by_y_.end(), lo, [&](float v, std::size_t i) { return v < items[i].y; });
  auto last = std::lower_bound(first, by_y_.end(), hi, [&](std::size_t i, float v) { return items[i].y < v; });
  std::vector<std::size_t> in(first, last);
  std::sort(in.begin(), in.end());
  return in;
}

BoxIndex::BoxIndex(const std::vector<Box>& boxes) : boxes_(boxes) {
  std::map<int, std::vector<std::size_t>> by_class;
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    const Box& b = boxes_[i];
    // A box with a NaN or infinite coordinate overlaps nothing here.
    if (!std::isfinite(b[0]) || !std::isfinite(b[1]) || !std::isfinite(b[2]) || !std::isfinite(b[3])) continue;
    // A box from -FLT_MAX to FLT_MAX is infinitely tall: its class, past
    // every finite one, is visited from any query.
    const float h = b[3] - b[1];
    // Class c holds heights below 2^c: a height of 12 has ilogb 3 and goes to class 4, whose bound
    // is 16. A query starting at y = 100 can then skip that class's boxes with y0 below 84, as
    // none reaches it.
    by_class[h < 1.0f ? 0 : std::isfinite(h) ? std::ilogb(h) + 1 : kUnboundedClass].push_back(i);
  }
  for (auto& [cls, order] : by_class) {
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return boxes_[a][1] < boxes_[b][1]; });
    classes_.push_back({std::ldexp(1.0f, cls), std::move(order)});
  }
}

}  // namespace folioscan::tables::detect_lines
