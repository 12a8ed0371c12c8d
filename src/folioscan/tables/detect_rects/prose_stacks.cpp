// Rectangle clusters stacked down a page, parted where prose runs between
// them: two tables with a paragraph between are two tables, however alike
// their frames.
#include <algorithm>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/tables/detect_rects/detect_rects_internal.h"

namespace folioscan::tables::detect_rects {
namespace {

// Items of one line closer than this many font sizes are one run of text.
constexpr float kRunGapSizes = 1.0f;
// A run this share of the clusters' width across is prose, no table row.
constexpr float kProseRunShare = 0.5f;
constexpr float kStackBaselineJoin = 2.5f;

struct Span {
  float top, bottom;
};

Span span_of(const std::vector<RectBox>& boxes) {
  Span s{boxes.front().y + boxes.front().height, boxes.front().y};
  for (const auto& b : boxes) s.top = std::max(s.top, b.y + b.height), s.bottom = std::min(s.bottom, b.y);
  return s;
}

// Whether a line of the page between `bottom` and `top`, within `left` to
// `right`, holds a run of text at least `min_run` wide.
bool prose_between(const std::vector<common::TextItem>& items, std::uint32_t page, float bottom, float top, float left,
                   float right, float min_run) {
  std::vector<const common::TextItem*> between;
  for (const auto& it : items)
    if (it.page == page && line_key(it) > bottom && line_key(it) < top && it.x < right && it.x + it.width > left)
      between.push_back(&it);
  common::stable_sort(between, [](const common::TextItem* a, const common::TextItem* b) {
    const float ka = line_key(*a), kb = line_key(*b);
    if (std::fabs(ka - kb) > kStackBaselineJoin) return common::total_less(kb, ka);
    return common::total_less(a->x, b->x);
  });
  for (std::size_t i = 0; i < between.size();) {
    std::size_t j = i;
    float start = between[i]->x, end = between[i]->x + between[i]->width;
    while (++j < between.size() && std::fabs(line_key(*between[j]) - line_key(*between[i])) <= kStackBaselineJoin) {
      const auto* it = between[j];
      if (it->x - end <= kRunGapSizes * std::max(it->font_size, 1.0f)) {
        end = std::max(end, it->x + it->width);
      } else {
        if (end - start >= min_run) return true;
        start = it->x, end = it->x + it->width;
      }
    }
    if (end - start >= min_run) return true;
    i = j;
  }
  return false;
}

}  // namespace

std::vector<std::vector<RectBox>> prose_separated_stacks(const std::vector<std::vector<RectBox>>& clusters,
                                                         const std::vector<common::TextItem>& items,
                                                         std::uint32_t page) {
  std::vector<std::size_t> order;
  float left = 0, right = 0;
  bool any = false;
  for (std::size_t k = 0; k < clusters.size(); ++k) {
    if (clusters[k].empty()) continue;
    order.push_back(k);
    for (const auto& b : clusters[k]) {
      left = any ? std::min(left, b.x) : b.x, right = any ? std::max(right, b.x + b.width) : b.x + b.width;
      any = true;
    }
  }
  common::stable_sort(order, [&](std::size_t a, std::size_t b) {
    return common::total_less(span_of(clusters[b]).top, span_of(clusters[a]).top);
  });
  const float min_run = (right - left) * kProseRunShare;
  std::vector<std::vector<RectBox>> stacks;
  float stack_bottom = 0;
  for (std::size_t k : order) {
    const Span s = span_of(clusters[k]);
    if (stacks.empty() || (s.top < stack_bottom && prose_between(items, page, s.top, stack_bottom, left, right, min_run))) {
      stacks.emplace_back();
      stack_bottom = s.bottom;
    }
    stacks.back().insert(stacks.back().end(), clusters[k].begin(), clusters[k].end());
    stack_bottom = std::min(stack_bottom, s.bottom);
  }
  return stacks;
}

}  // namespace folioscan::tables::detect_rects
