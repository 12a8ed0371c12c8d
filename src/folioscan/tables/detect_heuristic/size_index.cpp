// The larger-font-neighbour test: is a small item hanging off the side of a
// larger one, a little above or below its baseline (a superscript marker, a
// subscript, small print set beside a heading)?
#include <algorithm>
#include <cmath>

#include "folioscan/common/float_orderings.h"
#include "folioscan/tables/detect_heuristic/item_filters.h"
#include "folioscan/tables/detect_heuristic/item_preparation.h"

namespace folioscan::tables::detect_heuristic {
namespace {

// The search radius is this share of the largest indexed size.
constexpr float kWindowShare = 0.8f;
// The neighbour is at least this much larger.
constexpr float kLargerFactor = 1.2f;
// Its baseline lies more than the first and at most the second share of its
// size away.
constexpr float kMinShiftShare = 0.05f;
constexpr float kMaxShiftShare = 0.8f;
// It touches the item sideways within this share of the item's size (at
// least 4).
constexpr float kTouchShare = 0.6f;
constexpr float kMinTouchSize = 4.0f;
// Entries looked at per item beyond those on the item's own baseline (which
// can never qualify and are skipped by search). Only a hostile page, with
// thousands of larger items stacked within a line's height of one spot,
// reaches it; the item then counts as not attached.
constexpr std::size_t kMaxNeighbourScan = 1024;

bool qualifies(const common::TextItem& item, const common::TextItem& o, float min_size) {
  const float g = o.font_size;
  const float h = std::fabs(item.y - o.y);
  if (!(g >= kLargerFactor * item.font_size) || !(h <= kMaxShiftShare * g) || !(g >= min_size) ||
      !(h > kMinShiftShare * g))
    return false;
  const float m = kTouchShare * std::max(item.font_size, kMinTouchSize);
  const float before = item.x - (o.x + o.width);
  const float after = o.x - (item.x + item.width);
  return (before >= -m && before <= m) || (after >= -m && after <= m);
}

}  // namespace

SizeIndex build_size_index(const std::vector<common::TextItem>& items) {
  SizeIndex index;
  index.entries = large_font_entries(items);
  common::sort_f32_keyed_asc(index.entries);
  float largest = 0;
  for (const auto& e : index.entries) largest = std::max(largest, e.second->font_size);
  index.window = kWindowShare * largest;
  return index;
}

std::size_t first_entry_in_y_window(const SizeIndex& index, const common::TextItem& item) {
  const float lo = item.y - index.window;
  auto it = std::partition_point(index.entries.begin(), index.entries.end(),
                                 [lo](const KeyedItem& e) { return e.first < lo; });
  return static_cast<std::size_t>(it - index.entries.begin());
}

bool nearby_larger_font_check(const SizeIndex& index, const common::TextItem& item, float min_size) {
  const auto& entries = index.entries;
  const float hi = item.y + index.window;
  std::size_t scanned = 0;
  for (std::size_t i = first_entry_in_y_window(index, item); i < entries.size(); ++i) {
    if (entries[i].first > hi) return false;
    if (entries[i].first == item.y) {
      // Same baseline: the shift is 0, which never passes; jump the run.
      const float y = item.y;
      auto next = std::partition_point(entries.begin() + static_cast<std::ptrdiff_t>(i), entries.end(),
                                       [y](const KeyedItem& e) { return e.first <= y; });
      i = static_cast<std::size_t>(next - entries.begin());
      if (i >= entries.size()) return false;
      --i;
      continue;
    }
    if (++scanned > kMaxNeighbourScan) return false;
    if (qualifies(item, *entries[i].second, min_size)) return true;
  }
  return false;
}

}  // namespace folioscan::tables::detect_heuristic
