// The horizontal bounds of a page's items.
#include "folioscan/layout/page_bounds.h"

#include <cmath>

#include "folioscan/common/value_lists.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/layout_log.h"

namespace folioscan::layout {
namespace {

// Share of the entries that may be left out as detached.
constexpr float kMaxDetachedShare = 0.1f;

}  // namespace

// Sorts the items by left edge, splits them where neighbouring left edges lie more than
// kMaxPageSpan apart and keeps the longest run, the leftmost among equals. `b` is only compared
// with the result and logged.
Bounds trim_detached(const ItemRefs& items, Bounds b, std::uint32_t page) {
  std::vector<common::FloatPair> e;
  for (const common::TextItem* it : items) {
    const float w = extractor::effective_item_width(*it);
    if (std::isfinite(it->x) && std::isfinite(it->x + w)) e.push_back({it->x, w});
  }
  common::order_pairs_by_first(e);
  std::size_t best_start = 0, best_len = 0, start = 0;
  for (std::size_t i = 1; i <= e.size(); ++i) {
    // The index e.size() closes the last run; it is tested first so that e[i] is not read past the
    // end.
    if (i == e.size() || e[i].first - e[i - 1].first > kMaxPageSpan) {
      if (i - start > best_len) {
        best_len = i - start;
        best_start = start;
      }
      start = i;
    }
  }
  const std::size_t dropped = e.size() - best_len;
  std::size_t from = best_start, to = best_start + best_len;
  // Of 30 entries, 2 outside the run may go; with 4 outside, every entry is kept.
  if (static_cast<float>(dropped) > kMaxDetachedShare * static_cast<float>(e.size())) {
    from = 0;
    to = e.size();
  }
  const float first_x = e[from].first, last_x = e[to - 1].first;
  // Starts at the last left edge, and an item wider than the spread of left edges plus one page
  // span cannot push it further right.
  float new_right = last_x;
  for (std::size_t i = from; i < to; ++i)
    if (e[i].second <= (last_x - first_x) + kMaxPageSpan) new_right = std::fmax(new_right, e[i].first + e[i].second);
  if (first_x != b.left || new_right != b.right)
    layout::log::layout().debug("page {}: bounds {}..{} exceed one page; dropped {}/{} detached item(s), using {}..{}",
                               page, b.left, b.right, dropped, e.size(), first_x, new_right);
  return {first_x, new_right};
}

}  // namespace folioscan::layout
