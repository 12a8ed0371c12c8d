// The coverage histogram of a page's items and its valleys.
//
// The histogram is filled through a difference array (one increment and one
// decrement per item, then a prefix sum) so that a page of many wide items
// costs items + bins, not items x bins.
#include "folioscan/layout/coverage_valleys.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/item_measures.h"

namespace folioscan::layout {
namespace {

// Items wider than this share of the span take no part in the histogram.
constexpr float kWideItemShare = 0.6f;
// A bin is low when its count is at most this share of the highest bin's, cut down to a whole
// number: a top bin of 12 gives 1, a top bin of 6 gives 0.
constexpr float kLowBinShare = 0.15f;
// Valleys lifted by lines across the page are tried at most this many
// times per call: each try is a pass over the items.
constexpr std::size_t kMaxLiftedTries = 8;
// Such a valley is crossed by a title, a running head and a caption at most.
constexpr std::uint32_t kMaxLiftedCrossing = 3;

}  // namespace

std::size_t saturating_index(float v, std::size_t limit) {
  // Written as a negation because NaN fails the comparison and so ends up here as well.
  if (!(v > 0)) return 0;
  // Has to come before the cast: converting a float too large for the integer type is undefined
  // behaviour.
  if (v >= static_cast<float>(limit)) return limit;
  return static_cast<std::size_t>(v);
}

std::vector<std::uint32_t> coverage_histogram(const ItemRefs& items, float left, float span, float bin_width,
                                              std::size_t bins) {
  // One slot more than there are bins, for the decrement of an item that reaches the right end (hi
  // == bins). The entries are signed, as a bin where more items end than start goes below zero.
  std::vector<std::int64_t> diff(bins + 1, 0);
  for (const common::TextItem* it : items) {
    const float w = extractor::effective_item_width(*it);
    if (w > kWideItemShare * span) continue;
    // Rounding outwards counts the bins an item covers in part. With left 50 and bins of 2, an
    // item from 53 to 59 gives floor(1.5) = 1 and ceil(4.5) = 5, so bins 1 to 4 are raised.
    const std::size_t lo = saturating_index(std::floor((it->x - left) / bin_width), bins);
    const std::size_t hi = saturating_index(std::ceil((it->x + w - left) / bin_width), bins);
    // An item wholly off one end has both indexes clamped to the same value and adds nothing.
    if (lo >= hi) continue;
    diff[lo] += 1;
    diff[hi] -= 1;
  }
  std::vector<std::uint32_t> h(bins);
  std::int64_t run = 0;
  for (std::size_t b = 0; b < bins; ++b) {
    run += diff[b];
    // The sum cannot be negative here: each item's increment lies in an earlier slot than its
    // decrement.
    h[b] = static_cast<std::uint32_t>(run);
  }
  return h;
}

std::vector<Valley> low_valleys(const std::vector<std::uint32_t>& h, float bin_width, float span,
                                std::uint32_t min_threshold, bool quantised) {
  const float min_width = quantised ? kMinValleyWidth - bin_width : kMinValleyWidth;
  const std::uint32_t top = h.empty() ? 0 : *std::max_element(h.begin(), h.end());
  // The larger of the two wins, so min_threshold matters on sparse pages alone: with a top bin of
  // 12 the share gives 1 and a min_threshold of 2 replaces it.
  const auto threshold =
      std::max(min_threshold, static_cast<std::uint32_t>(static_cast<float>(top) * kLowBinShare));
  std::vector<Valley> out;
  const float margin = kEdgeMarginShare * span;
  std::size_t b = 0;
  while (b < h.size()) {
    if (h[b] > threshold) {
      ++b;
      continue;
    }
    std::size_t e = b;
    while (e < h.size() && h[e] <= threshold) ++e;
    // Measured from the histogram's left end, like the margin, and not in page coordinates.
    const float centre = static_cast<float>(b + e) * 0.5f * bin_width;
    if (static_cast<float>(e - b) * bin_width >= min_width && centre > margin && centre < span - margin)
      out.push_back({b, e});
    // The bin at b was low, so e is past b and the scan moves on even when the run was rejected.
    b = e;
  }
  return out;
}

std::vector<std::size_t> items_crossing_valleys(const std::vector<Valley>& valleys, const ItemRefs& items, float left,
                                                float bin_width) {
  const std::size_t n = valleys.size();
  std::vector<float> lo(n), hi(n);
  for (std::size_t k = 0; k < n; ++k) {
    lo[k] = static_cast<float>(valleys[k].start) * bin_width + left;
    hi[k] = static_cast<float>(valleys[k].end) * bin_width + left;
  }
  // The binary searches below need both the starts and the ends ascending; valleys in another
  // order are tested one by one.
  const bool sorted = std::is_sorted(lo.begin(), lo.end()) && std::is_sorted(hi.begin(), hi.end());
  std::vector<std::int64_t> diff(n + 1, 0);
  for (const common::TextItem* it : items) {
    const float x = it->x, r = item_right(*it);
    // Drops items without a positive width, and those with a NaN edge.
    if (!(r > x)) continue;
    if (!sorted) {
      for (std::size_t k = 0; k < n; ++k)
        if (x < lo[k] && r > hi[k]) ++diff[k], --diff[k + 1];
      continue;
    }
    // First valley starting right of x, last ending left of r.
    const auto a = static_cast<std::size_t>(std::upper_bound(lo.begin(), lo.end(), x) - lo.begin());
    // Valleys from a onwards start right of x and those before b end left of r, so the item
    // crosses [a, b). With valleys 100-110, 200-210 and 300-310, an item from 150 to 320 gives a =
    // 1 and b = 3. An item that merely reaches a valley's edge does not cross it.
    const auto b = static_cast<std::size_t>(std::lower_bound(hi.begin(), hi.end(), r) - hi.begin());
    if (a < b) {
      ++diff[a];
      --diff[b];
    }
  }
  std::vector<std::size_t> out(n);
  std::int64_t run = 0;
  for (std::size_t k = 0; k < n; ++k) {
    run += diff[k];
    out[k] = static_cast<std::size_t>(run);
  }
  return out;
}

std::size_t crossing_on_side(const ItemRefs& items, const Valley& v, float left, float bin_width, float c, bool on_left) {
  const float lo = static_cast<float>(v.start) * bin_width + left, hi = static_cast<float>(v.end) * bin_width + left;
  std::size_t n = 0;
  for (const common::TextItem* it : items) {
    const float x = it->x, r = item_right(*it);
    if (!(x < lo && r > hi)) continue;
    const float mid = item_mid(*it);
    // A midpoint exactly on c counts as left, so an item is not counted for both sides.
    if (on_left ? mid <= c : mid > c) ++n;
  }
  return n;
}

std::size_t crossing_between(const ItemRefs& items, const Valley& v, float left, float bin_width, float y_lo, float y_hi) {
  const float lo = static_cast<float>(v.start) * bin_width + left, hi = static_cast<float>(v.end) * bin_width + left;
  return static_cast<std::size_t>(std::count_if(items.begin(), items.end(), [&](const common::TextItem* it) {
    return it->x < lo && item_right(*it) > hi && it->y > y_lo && it->y < y_hi;
  }));
}

// Ends are exclusive: [3, 7) and [7, 9) touch but do not overlap.
bool overlaps_any(const std::vector<Valley>& valleys, const Valley& v) {
  return std::any_of(valleys.begin(), valleys.end(), [&](const Valley& p) { return v.start < p.end && p.start < v.end; });
}

std::vector<Valley> with_lifted_valleys(std::vector<Valley> valleys, const std::vector<std::uint32_t>& h,
                                        const ItemRefs& items, float left, float bin_width, float span) {
  const std::uint32_t top = h.empty() ? 0 : *std::max_element(h.begin(), h.end());
  const auto base = static_cast<std::uint32_t>(static_cast<float>(top) * kLowBinShare);
  // From a top bin of 14 the share alone gives 2 or more, and a scan with kFewItemsLowBin would
  // use the same threshold as one without it.
  if (base >= kFewItemsLowBin) return valleys;
  std::size_t tries = 0;
  for (const Valley& v : low_valleys(h, bin_width, span, kFewItemsLowBin)) {
    if (overlaps_any(valleys, v)) continue;
    // Counted after the overlap test, so valleys already known do not use up the tries.
    if (tries++ >= kMaxLiftedTries) break;
    const float lo = static_cast<float>(v.start) * bin_width + left, hi = static_cast<float>(v.end) * bin_width + left;
    const auto crosses = [&](const common::TextItem* it) { return it->x < lo && item_right(*it) > hi; };
    // The vertical extent of the items that do not cross the valley whole. It starts inverted, so
    // where all items cross, any finite height counts as outside.
    float others_top = -std::numeric_limits<float>::infinity(), others_bottom = -others_top;
    for (const common::TextItem* it : items)
      if (!crosses(it)) {
        others_top = std::max(others_top, it->y);
        others_bottom = std::min(others_bottom, it->y);
      }
    std::uint32_t crossing = 0;
    bool outside = true;
    for (const common::TextItem* it : items)
      if (crosses(it)) {
        ++crossing;
        // Strictly above or below: one crossing item level with the others, such as a line of text
        // running over the gap, rules the valley out.
        outside = outside && (it->y > others_top || it->y < others_bottom);
      }
    const std::uint32_t most = *std::max_element(h.begin() + static_cast<std::ptrdiff_t>(v.start),
                                                 h.begin() + static_cast<std::ptrdiff_t>(v.end));
    // The crossing items must account for what lifts the bins over the base. With a top bin of 6
    // the base is 0, so a valley whose highest bin counts 2 needs two crossing items; with one,
    // something else stands in it.
    if (crossing > 0 && crossing <= kMaxLiftedCrossing && outside && most <= base + crossing) valleys.push_back(v);
  }
  // The lifted valleys were appended at the end; items_crossing_valleys needs them ascending for
  // its fast path.
  std::sort(valleys.begin(), valleys.end(), [](const Valley& a, const Valley& b) { return a.start < b.start; });
  return valleys;
}

}  // namespace folioscan::layout
