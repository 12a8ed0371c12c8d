// Sorted sides of valley boundaries.
#include "folioscan/layout/valley_sides.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "folioscan/common/stable_sort.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/layout/item_measures.h"

namespace folioscan::layout {
namespace {

// Sorts the items once by the key of each side and accumulates bullet counts and height ranges
// along the sorted lists, so a boundary is answered by position alone. The constructor must sort
// before it accumulates, since split uses the position found in a list as the index into its
// totals. After construction split reads keys and totals, not the items.
constexpr char32_t kListMarkers[] = {0x2022, 0x25CF, 0x25CB, 0x25E6, 0x25AA, 0x25AB, 0x25C6, 0x25C7, 0x25A0, 0x25A1};

}  // namespace

bool is_list_marker(const common::TextItem& it) {
  // Every marker is three bytes of UTF-8; anything else is decoded for nothing.
  constexpr std::size_t kMarkerBytes = 3;
  const std::string_view trimmed = extractor::chars::trim(it.text);
  if (trimmed.size() != kMarkerBytes) return false;
  const std::u32string t = extractor::chars::to_u32(trimmed);
  // Three one-byte letters such as "abc" also pass the byte test, so the decoded length is checked
  // too.
  return t.size() == 1 && std::find(std::begin(kListMarkers), std::end(kListMarkers), t[0]) != std::end(kListMarkers);
}

std::vector<SideIndex::Prefix> SideIndex::running(const std::vector<Entry>& entries, bool from_back) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // The extra slot stands for an empty side: count 0 and an inverted range (+inf, -inf) that the
  // first real y replaces. fmin and fmax pass over a NaN y.
  std::vector<Prefix> out(entries.size() + 1, Prefix{0, kInf, -kInf});
  if (!from_back) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const common::TextItem& it = *entries[i].item;
      out[i + 1] = {out[i].markers + is_list_marker(it), std::fmin(out[i].min_y, it.y), std::fmax(out[i].max_y, it.y)};
    }
  } else {
    for (std::size_t i = entries.size(); i-- > 0;) {
      const common::TextItem& it = *entries[i].item;
      out[i] = {out[i + 1].markers + is_list_marker(it), std::fmin(out[i + 1].min_y, it.y),
                std::fmax(out[i + 1].max_y, it.y)};
    }
  }
  return out;
}

SideIndex::SideIndex(const ItemRefs& items, bool by_midpoint) : by_midpoint_(by_midpoint) {
  // An item whose key is NaN lies on neither side of any boundary.
  for (const common::TextItem* it : items) {
    // By edges, an item from 90 to 110 is on neither side of 100; by midpoint it is on the left.
    const float l = by_midpoint ? item_mid(*it) : item_right(*it);
    const float r = by_midpoint ? l : it->x;
    // A NaN key would break the ordering that the sort and the binary searches rely on.
    if (!std::isnan(l)) left_.push_back({l, it});
    if (!std::isnan(r)) right_.push_back({r, it});
  }
  auto by_key = [](const Entry& a, const Entry& b) { return a.key < b.key; };
  common::stable_sort(left_, by_key);
  common::stable_sort(right_, by_key);
  left_prefix_ = running(left_, false);
  right_suffix_ = running(right_, true);
}

SideCounts SideIndex::split(float c) const {
  const auto l_end = std::upper_bound(left_.begin(), left_.end(), c, [](float v, const Entry& e) { return v < e.key; });
  // A midpoint equal to c is already counted on the left, so the right starts past it; by edges,
  // an x equal to c belongs to the right.
  auto r_begin = by_midpoint_
                     ? std::upper_bound(right_.begin(), right_.end(), c, [](float v, const Entry& e) { return v < e.key; })
                     : std::lower_bound(right_.begin(), right_.end(), c, [](const Entry& e, float v) { return e.key < v; });
  const auto nl = static_cast<std::size_t>(l_end - left_.begin());
  const auto rb = static_cast<std::size_t>(r_begin - right_.begin());
  SideCounts s;
  const Prefix& lp = left_prefix_[nl];
  const Prefix& rp = right_suffix_[rb];
  s.left = {nl, lp.markers, lp.min_y, lp.max_y};
  // With five entries and rb = 3, the right side holds two, summed up in right_suffix_[3].
  s.right = {right_.size() - rb, rp.markers, rp.min_y, rp.max_y};
  return s;
}

}  // namespace folioscan::layout
