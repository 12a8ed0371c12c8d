// Column detection from the coverage histogram of a page's items.
//
// The histogram is filled through a difference array (one increment and one
// decrement per item, then a prefix sum) so that a page of many wide items
// costs items + bins, not items x bins.
#include "folioscan/layout/column_detection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/common/value_lists.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/clear_gutter.h"
#include "folioscan/layout/item_measures.h"
#include "folioscan/layout/layout_log.h"
#include "folioscan/layout/steady_gutter.h"
#include "folioscan/layout/valley_sides.h"
#include "folioscan/layout/word_space_white.h"

namespace folioscan::layout {
namespace {

// Items further than this from the rest of the page are detached from it.
constexpr float kMaxPageSpan = 14400.0f;
// Share of the entries that may be left out as detached.
constexpr float kMaxDetachedShare = 0.1f;
constexpr float kMinSplitSpan = 200.0f;
constexpr std::size_t kMinItemsToSplit = 20;
constexpr std::size_t kMinItemsForRelative = 30;
constexpr float kMinBinWidth = 2.0f;
constexpr float kBinWidthShare = 1.0f / 65536.0f;
constexpr std::size_t kMaxBins = 65536;
// Items wider than this share of the span take no part in the histogram.
constexpr float kWideItemShare = 0.6f;
constexpr float kLowBinShare = 0.15f;
constexpr float kMinValleyWidth = 8.0f;
constexpr float kEdgeMarginShare = 0.05f;
// Valleys that fail the count or height tests are tried as clear gutters at
// most this many times per call: each try is a pass over the items.
constexpr std::size_t kMaxClearGutterTries = 64;
// The column beside a clear gutter is at least this share of the widest.
constexpr float kMinShortColumnShare = 0.5f;
// A narrow valley's right side starts a column when, of the items beginning
// within kColumnEdgeReach points past it, this many and this share begin at one x
// (within a point).
constexpr float kColumnEdgeReach = 12.0f;
constexpr std::size_t kMinEdgeStarts = 5;
constexpr float kMinEdgeShare = 0.5f;
// Boundaries beside such a narrow strip are tried as word spaces at most
// this many times per call: each try is a pass over the items' rows.
constexpr std::size_t kMaxWordSpaceTries = 64;
// On a page of few items the larger side of a clear gutter holds two lines
// at least, and the page this many items.
constexpr std::size_t kMinFewItemsLarger = 2;
constexpr std::size_t kMinFewItems = 4;
// A low stretch is tried at this many of its whitest parts at most; one
// white run holding its centre and this share of it leaves it whole.
constexpr std::size_t kMaxWhiteRuns = 4;
constexpr float kMostlyWhiteShare = 0.6f;
// Items across a gutter (a title's lines) that may lift its white above
// the least coverage of its stretch.
constexpr std::uint32_t kMaxLiftedCover = 2;
// A column this many times as wide as the other may hold two.
constexpr float kDoubleWidthShare = 1.6f;
// Bins of at most this count are low on such a page.
constexpr std::uint32_t kFewItemsLowBin = 2;
// Valleys lifted by lines across the page are tried at most this many
// times per call: each try is a pass over the items.
constexpr std::size_t kMaxLiftedTries = 8;
// Such a valley is crossed by a title, a running head and a caption at most.
constexpr std::uint32_t kMaxLiftedCrossing = 3;
// Narrow valleys beside plain ones are tested for a column edge at most
// this many times per call.
constexpr std::size_t kMaxEdgeTries = 16;

// A float to a bin index: negative and NaN give 0, huge values saturate.
std::size_t saturating_index(float v, std::size_t limit) {
  if (!(v > 0)) return 0;
  if (v >= static_cast<float>(limit)) return limit;
  return static_cast<std::size_t>(v);
}

struct Bounds {
  float left = 0, right = 0;
};

// Over-wide bounds: keep the longest run of entries without a detached gap,
// unless that would leave out too many of them.
Bounds trim_detached(const ItemRefs& items, Bounds b, std::uint32_t page) {
  std::vector<common::FloatPair> e;
  for (const common::TextItem* it : items) {
    const float w = extractor::effective_item_width(*it);
    if (std::isfinite(it->x) && std::isfinite(it->x + w)) e.push_back({it->x, w});
  }
  common::order_pairs_by_first(e);
  std::size_t best_start = 0, best_len = 0, start = 0;
  for (std::size_t i = 1; i <= e.size(); ++i) {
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
  if (static_cast<float>(dropped) > kMaxDetachedShare * static_cast<float>(e.size())) {
    from = 0;
    to = e.size();
  }
  const float first_x = e[from].first, last_x = e[to - 1].first;
  float new_right = last_x;
  for (std::size_t i = from; i < to; ++i)
    if (e[i].second <= (last_x - first_x) + kMaxPageSpan) new_right = std::fmax(new_right, e[i].first + e[i].second);
  if (first_x != b.left || new_right != b.right)
    layout::log::layout().debug("page {}: bounds {}..{} exceed one page; dropped {}/{} detached item(s), using {}..{}",
                               page, b.left, b.right, dropped, e.size(), first_x, new_right);
  return {first_x, new_right};
}

std::vector<std::uint32_t> coverage_histogram(const ItemRefs& items, float left, float span, float bin_width,
                                              std::size_t bins) {
  std::vector<std::int64_t> diff(bins + 1, 0);
  for (const common::TextItem* it : items) {
    const float w = extractor::effective_item_width(*it);
    if (w > kWideItemShare * span) continue;
    const std::size_t lo = saturating_index(std::floor((it->x - left) / bin_width), bins);
    const std::size_t hi = saturating_index(std::ceil((it->x + w - left) / bin_width), bins);
    if (lo >= hi) continue;
    diff[lo] += 1;
    diff[hi] -= 1;
  }
  std::vector<std::uint32_t> h(bins);
  std::int64_t run = 0;
  for (std::size_t b = 0; b < bins; ++b) {
    run += diff[b];
    h[b] = static_cast<std::uint32_t>(run);
  }
  return h;
}

// `min_threshold` raises the low-bin count; `quantised` counts the bins an
// item only touches at its ends as white: a gutter of 8 to 10 points between
// lines that end and start inside bins leaves only three whole white bins of
// two points, so a run one bin short of kMinValleyWidth is a valley too.
std::vector<Valley> low_valleys(const std::vector<std::uint32_t>& h, float bin_width, float span,
                                std::uint32_t min_threshold = 0, bool quantised = false) {
  const float min_width = quantised ? kMinValleyWidth - bin_width : kMinValleyWidth;
  const std::uint32_t top = h.empty() ? 0 : *std::max_element(h.begin(), h.end());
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
    const float centre = static_cast<float>(b + e) * 0.5f * bin_width;
    if (static_cast<float>(e - b) * bin_width >= min_width && centre > margin && centre < span - margin)
      out.push_back({b, e});
    b = e;
  }
  return out;
}

// For each valley (ascending and disjoint, as the scan finds them) the
// number of items running across it from left of its start to right of its
// end. The valleys an item crosses are a contiguous range, so one pass with
// two binary searches per item counts them all.
std::vector<std::size_t> items_crossing_valleys(const std::vector<Valley>& valleys, const ItemRefs& items, float left,
                                                float bin_width) {
  const std::size_t n = valleys.size();
  std::vector<float> lo(n), hi(n);
  for (std::size_t k = 0; k < n; ++k) {
    lo[k] = static_cast<float>(valleys[k].start) * bin_width + left;
    hi[k] = static_cast<float>(valleys[k].end) * bin_width + left;
  }
  const bool sorted = std::is_sorted(lo.begin(), lo.end()) && std::is_sorted(hi.begin(), hi.end());
  std::vector<std::int64_t> diff(n + 1, 0);
  for (const common::TextItem* it : items) {
    const float x = it->x, r = item_right(*it);
    if (!(r > x)) continue;
    if (!sorted) {
      for (std::size_t k = 0; k < n; ++k)
        if (x < lo[k] && r > hi[k]) ++diff[k], --diff[k + 1];
      continue;
    }
    // First valley starting right of x, last ending left of r.
    const auto a = static_cast<std::size_t>(std::upper_bound(lo.begin(), lo.end(), x) - lo.begin());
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

bool overlaps_any(const std::vector<Valley>& valleys, const Valley& v) {
  return std::any_of(valleys.begin(), valleys.end(), [&](const Valley& p) { return v.start < p.end && p.start < v.end; });
}

// The valleys with those that only a title above the columns and a caption
// below them lift above the low count, in order: on a page of short columns
// the highest bin counts a dozen rows, so two lines across a gutter hide
// it. Such a gutter's bins are low once the items crossing it whole are
// left out; there are a few of them, above or below all the others.
std::vector<Valley> with_lifted_valleys(std::vector<Valley> valleys, const std::vector<std::uint32_t>& h,
                                        const ItemRefs& items, float left, float bin_width, float span) {
  const std::uint32_t top = h.empty() ? 0 : *std::max_element(h.begin(), h.end());
  const auto base = static_cast<std::uint32_t>(static_cast<float>(top) * kLowBinShare);
  if (base >= kFewItemsLowBin) return valleys;
  std::size_t tries = 0;
  for (const Valley& v : low_valleys(h, bin_width, span, kFewItemsLowBin)) {
    if (overlaps_any(valleys, v)) continue;
    if (tries++ >= kMaxLiftedTries) break;
    const float lo = static_cast<float>(v.start) * bin_width + left, hi = static_cast<float>(v.end) * bin_width + left;
    const auto crosses = [&](const common::TextItem* it) { return it->x < lo && item_right(*it) > hi; };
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
        outside = outside && (it->y > others_top || it->y < others_bottom);
      }
    const std::uint32_t most = *std::max_element(h.begin() + static_cast<std::ptrdiff_t>(v.start),
                                                 h.begin() + static_cast<std::ptrdiff_t>(v.end));
    if (crossing > 0 && crossing <= kMaxLiftedCrossing && outside && most <= base + crossing) valleys.push_back(v);
  }
  std::sort(valleys.begin(), valleys.end(), [](const Valley& a, const Valley& b) { return a.start < b.start; });
  return valleys;
}

// The runs of the stretch's bins covered by at most `level` items, at
// least kMinValleyWidth wide, in order.
std::vector<Valley> runs_at_most(const std::vector<std::uint32_t>& h, const Valley& v, std::size_t end,
                                 std::uint32_t level, float bin_width) {
  std::vector<Valley> runs;
  for (std::size_t b = v.start; b < end;) {
    if (h[b] > level) {
      ++b;
      continue;
    }
    std::size_t e = b;
    while (e < end && h[e] <= level) ++e;
    if (static_cast<float>(e - b) * bin_width >= kMinValleyWidth) runs.push_back({b, e});
    b = e;
  }
  return runs;
}

// The longest run of the stretch's least-covered bins (end < h.size()).
Valley longest_least_run(const std::vector<std::uint32_t>& h, const Valley& v) {
  const std::uint32_t least = *std::min_element(h.begin() + static_cast<std::ptrdiff_t>(v.start),
                                                h.begin() + static_cast<std::ptrdiff_t>(v.end));
  Valley longest{v.start, v.start};
  for (std::size_t b = v.start; b < v.end;) {
    if (h[b] != least) {
      ++b;
      continue;
    }
    std::size_t e = b;
    while (e < v.end && h[e] == least) ++e;
    if (e - b > longest.end - longest.start) longest = {b, e};
    b = e;
  }
  return longest;
}

// The valley itself when one white run holding its centre covers most of
// it; else the runs of its least-covered bins at least kMinValleyWidth wide,
// at most kMaxWhiteRuns of the widest in order. A low stretch holding a strip
// of sparse items (a contents list's page numbers) is white on both sides of
// the strip. When no run of the least-covered bins is that wide (the white
// between a contents list's leader dots), the runs are taken from the least
// coverage that leaves one so wide, and from a few coverages above it.
std::vector<Valley> whitest_runs(const std::vector<std::uint32_t>& h, const Valley& v, float bin_width) {
  const std::size_t end = std::min(v.end, h.size());
  if (v.start >= end) return {v};
  const auto first = h.begin() + static_cast<std::ptrdiff_t>(v.start);
  const auto last = h.begin() + static_cast<std::ptrdiff_t>(end);
  const Valley longest = longest_least_run(h, {v.start, end});
  // A stretch white over most of its width, its centre included, parts at
  // its centre: only the fringe of ragged line ends is less white. A second
  // run as white and as wide as a gutter is no fringe (the white past a
  // short column's entries and their page numbers).
  const std::size_t centre = (v.start + end - 1) / 2;
  if (longest.start <= centre && centre < longest.end &&
      static_cast<float>(longest.end - longest.start) >= kMostlyWhiteShare * static_cast<float>(end - v.start) &&
      runs_at_most(h, v, end, h[longest.start], bin_width).size() <= 1)
    return {v};
  // The coverages present in the stretch, ascending; the least of them
  // that leaves a run so wide is found by halving (a wide enough run at one
  // coverage is one at every higher coverage).
  std::vector<std::uint32_t> levels(first, last);
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  std::size_t lo = 0, hi = levels.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (runs_at_most(h, v, end, levels[mid], bin_width).empty()) lo = mid + 1;
    else hi = mid;
  }
  // A title or caption across the gutter lifts its white by a line or two
  // over the white between a short column's words: the runs of a few
  // coverages more are tried too, each at its own whitest bins (the white
  // of a narrow gutter stands beside the first words of an indented line).
  std::vector<Valley> runs;
  const std::uint32_t ceiling = lo < levels.size() ? levels[lo] + kMaxLiftedCover : 0;
  for (std::size_t l = lo; l < levels.size() && levels[l] <= ceiling; ++l)
    for (const Valley& run : runs_at_most(h, v, end, levels[l], bin_width)) runs.push_back(longest_least_run(h, run));
  const auto key = [](const Valley& a) { return std::pair{a.start, a.end}; };
  std::sort(runs.begin(), runs.end(), [&](const Valley& a, const Valley& b) { return key(a) < key(b); });
  runs.erase(std::unique(runs.begin(), runs.end(), [&](const Valley& a, const Valley& b) { return key(a) == key(b); }),
             runs.end());
  if (runs.empty()) return {longest};
  if (runs.size() > kMaxWhiteRuns) {
    common::stable_sort(runs, [](const Valley& a, const Valley& b) { return a.end - a.start > b.end - b.start; });
    runs.resize(kMaxWhiteRuns);
    common::stable_sort(runs, [](const Valley& a, const Valley& b) { return a.start < b.start; });
  }
  return runs;
}

// A column starts right of x `c`: most items that begin within a few points
// past it begin at one x, the column's left edge. Word spaces lined up in
// one column of justified lines leave a valley as narrow as a gutter of
// eight points, but the words after them begin anywhere across it.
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

// The page's histogram and its valleys a bin short of the width, for the
// search inside a column twice as wide as the other.
struct NarrowValleys {
  const std::vector<std::uint32_t>* histogram = nullptr;
  std::vector<Valley> valleys;
  float left = 0, bin_width = 1, right = 0;
};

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

// Two columns of which one is about twice as wide as the other are three
// whose second gutter the shallow valley did not show (gutters of a few
// points): the wide one is searched for a steady gutter of its own, then
// for a narrow valley.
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

std::vector<ColumnSpan> page_columns(const ItemRefs& items, std::uint32_t page, bool no_xy_cut, bool few_items);

// The plain valleys with the narrow ones beside no plain valley that a
// column's left edge follows, in order: gutters of 8 to 10 points fall on
// three or four whole white bins as their edges lie, so one gutter of a
// page can show as a plain valley and the other only as a narrow one.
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

// The narrowest over the widest column the boundaries leave, without the
// one at index `skip`.
float width_balance(const std::vector<float>& bounds, std::size_t skip) {
  float narrowest = std::numeric_limits<float>::infinity(), widest = 0, from = bounds.front();
  for (std::size_t k = 1; k < bounds.size(); ++k) {
    if (k == skip) continue;
    narrowest = std::min(narrowest, bounds[k] - from);
    widest = std::max(widest, bounds[k] - from);
    from = bounds[k];
  }
  return widest > 0 ? narrowest / widest : 0;
}

// Of the two boundaries of the strip that ends at bounds[k], the index in
// the accepted list of the one to drop: the one whose going leaves the
// columns the less even (columns of a page are set to one width: the white
// between a contents list's short entries and their page numbers is wide,
// but a boundary there leaves the numbers' strip to the column beside),
// else the one of the lower score.
std::size_t weaker_of_pair(const std::vector<float>& bounds, std::size_t k, float left_score, float right_score) {
  const float without_left = width_balance(bounds, k - 1), without_right = width_balance(bounds, k);
  if (without_left != without_right) return without_left > without_right ? k - 2 : k - 1;
  return left_score < right_score ? k - 2 : k - 1;
}

}  // namespace

std::vector<ColumnSpan> detect_columns(const std::vector<common::TextItem>& items, std::uint32_t page, bool no_xy_cut) {
  ItemRefs refs;
  refs.reserve(items.size());
  for (const auto& it : items) refs.push_back(&it);
  return detect_columns(refs, page, no_xy_cut);
}

std::vector<ColumnSpan> detect_columns(const ItemRefs& items, std::uint32_t page, bool no_xy_cut) {
  return page_columns(items, page, no_xy_cut, false);
}

std::vector<ColumnSpan> detect_layout_columns(const ItemRefs& items, std::uint32_t page, bool no_xy_cut) {
  std::vector<ColumnSpan> spans = page_columns(items, page, no_xy_cut, true);
  // A column of short values each on the row of a name is read with its
  // names, row by row: the boundary before it goes.
  for (std::size_t k = 1; k < spans.size() && spans.size() >= 2;) {
    if (!values_beside(items, spans[k - 1].first, spans[k].first, spans[k].second, k == 1, k + 1 == spans.size())) {
      ++k;
      continue;
    }
    layout::log::layout().debug("page {}: boundary {} dropped: a column of values beside their names", page,
                               spans[k].first);
    spans[k - 1].second = spans[k].second;
    spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(k));
  }
  return spans;
}

std::vector<ColumnSpan> detect_layout_columns(const std::vector<common::TextItem>& items, std::uint32_t page,
                                              bool no_xy_cut) {
  ItemRefs refs;
  refs.reserve(items.size());
  for (const auto& it : items) refs.push_back(&it);
  return detect_layout_columns(refs, page, no_xy_cut);
}

namespace {

std::vector<ColumnSpan> page_columns(const ItemRefs& items, std::uint32_t page, bool no_xy_cut, bool few_items) {
  ItemRefs refs;
  for (const common::TextItem* it : items)
    if (it->page == page && it->kind != common::TextItemKind::Image) refs.push_back(it);
  if (refs.empty()) return {};
  layout::log::layout().debug("page {}: detect_columns: {} items", page, refs.size());
  Bounds b{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  bool any = false;
  for (const common::TextItem* it : refs) {
    const float r = it->x + extractor::effective_item_width(*it);
    if (!std::isfinite(it->x) || !std::isfinite(r)) continue;
    any = true;
    b.left = std::min(b.left, it->x);
    b.right = std::max(b.right, r);
  }
  if (!any) return {};
  if (!(b.right - b.left <= kMaxPageSpan)) b = trim_detached(refs, b, page);
  const float left = b.left, right = b.right;
  const float span = right - left;
  const std::vector<ColumnSpan> single{{left, right}};
  if (!std::isfinite(span) || span < kMinSplitSpan) return single;
  const bool short_page = refs.size() < kMinItemsToSplit;
  if (short_page && !(few_items && refs.size() >= kMinFewItems)) return single;

  const float bin_width = std::max(span * kBinWidthShare, kMinBinWidth);
  std::size_t bins = saturating_index(std::ceil(span / bin_width), kMaxBins);
  if (bins == 0) bins = 1;
  const auto hist = coverage_histogram(refs, left, span, bin_width, bins);
  // A page of few lines has a low histogram: the share of its highest bin
  // leaves no room for the title or caption that crosses a gutter.
  const auto valleys = short_page ? low_valleys(hist, bin_width, span, kFewItemsLowBin, true)
                                  : with_lifted_valleys(low_valleys(hist, bin_width, span), hist, refs, left, bin_width, span);
  if (short_page) {
    ValleyEvidence evidence{&hist};
    evidence.few_items = true;
    return validate_valleys(valleys, refs, left, bin_width, right, page, true, evidence);
  }
  // Valleys a bin short of the width (gutters of about 8 points): without a
  // plain valley they are tried before the relative road; a column twice as
  // wide as the other is searched for one.
  const NarrowValleys narrow{&hist, low_valleys(hist, bin_width, span, 0, true), left, bin_width, right};
  // The columns the valleys part, sides taken by midpoints first, then by
  // edges; none for fewer than two.
  const auto columns_of = [&](const std::vector<Valley>& vs) -> std::optional<std::vector<ColumnSpan>> {
    for (const bool by_midpoint : {true, false})
      if (auto r = validate_valleys(vs, refs, left, bin_width, right, page, by_midpoint, {&hist}); r.size() >= 2)
        return split_double_width(std::move(r), refs, page, narrow);
    return std::nullopt;
  };
  if (valleys.empty() && !narrow.valleys.empty()) {
    std::vector<Valley> edged;
    for (const Valley& v : narrow.valleys)
      if (column_edge_after(refs, static_cast<float>(v.start + v.end) * 0.5f * bin_width + left)) edged.push_back(v);
    if (auto columns = columns_of(edged)) return *std::move(columns);
  }

  if (!valleys.empty() || refs.size() < kMinItemsForRelative) {
    if (auto columns = columns_of(with_edged_narrow(valleys, narrow.valleys, refs, left, bin_width)))
      return *std::move(columns);
    if (refs.size() >= kMinItemsToSplit && !no_xy_cut)
      if (auto cut = xy_cut_columns(refs, left, right, page)) return *cut;
    if (auto steady = steady_gutter_columns(refs, left, right, page)) return *steady;
    return single;
  }
  const auto rel = find_relative_valleys(hist, bins, bin_width, span, kEdgeMarginShare * span);
  if (!rel.empty()) {
    auto r = validate_valleys(rel, refs, left, bin_width, right, page, true);
    if (r.size() >= 2) {
      if (columns_have_prose(r, refs)) {
        layout::log::layout().debug("page {}: relative valley detection found {} columns", page, r.size());
        return split_double_width(std::move(r), refs, page, narrow);
      }
      layout::log::layout().debug("page {}: relative valley rejected \u2014 columns lack prose density", page);
    }
  }
  if (!no_xy_cut)
    if (auto cut = xy_cut_columns(refs, left, right, page)) return *cut;
  if (auto steady = steady_gutter_columns(refs, left, right, page)) return *steady;
  return single;
}

}  // namespace

std::vector<ColumnSpan> validate_valleys(const std::vector<Valley>& low_runs, const ItemRefs& items, float left,
                                         float bin_width, float right, std::uint32_t page, bool by_midpoint,
                                         const ValleyEvidence& evidence) {
  const std::vector<ColumnSpan> single{{left, right}};
  const std::vector<std::uint32_t>* hist = evidence.histogram;
  // A valley parts the page at its whitest part: a low stretch can run on
  // over a sparse column (two lines, a footnote) to the page's edge, and its
  // centre then lies inside that column. Parts of one stretch are siblings.
  std::vector<Valley> valleys;
  std::vector<std::size_t> stretch_of;
  valleys.reserve(low_runs.size());
  for (std::size_t r = 0; r < low_runs.size(); ++r)
    for (const Valley& w : hist ? whitest_runs(*hist, low_runs[r], bin_width) : std::vector<Valley>{low_runs[r]}) {
      valleys.push_back(w);
      stretch_of.push_back(r);
    }
  const ItemExtent extent = item_extent(items);
  const SideIndex sides(items, by_midpoint);
  struct Accepted {
    Valley v;
    std::size_t lower = 0;
    bool clear = false;  // kept as a clear gutter beside a short column
    std::size_t stretch = 0;
  };
  const auto crossings = items_crossing_valleys(valleys, items, left, bin_width);
  std::vector<Accepted> accepted;
  auto index_of = [&](const Valley& v) { return static_cast<std::size_t>(&v - valleys.data()); };
  std::size_t clear_tries = 0;
  for (const Valley& v : valleys) {
    const float c = ((static_cast<float>(v.end) * bin_width + left) + (static_cast<float>(v.start) * bin_width + left)) * 0.5f;
    const SideCounts s = sides.split(c);
    const bool left_smaller = s.left.count <= s.right.count;
    const SideSummary& smaller = left_smaller ? s.left : s.right;
    const SideSummary& larger_side = left_smaller ? s.right : s.left;
    const std::size_t larger = larger_side.count;
    if (smaller.count > 0 && static_cast<double>(smaller.markers) / static_cast<double>(smaller.count) >= kListMarkerShare) {
      layout::log::layout().debug("  valley rejected: list-marker column");
      continue;
    }
    // A short column is still a column: a valley that fails on its item
    // counts or on the height its sides share is a gutter when no line
    // crosses it beside the short column's text.
    auto clear = [&] {
      if (!hist || clear_tries++ >= kMaxClearGutterTries) return false;
      const ClearGutterNeeds needs{evidence.few_items ? kMinFewItemsLarger : kMinLargerSide, evidence.few_items};
      const auto lower = clear_gutter_at(items, c, needs);
      if (!lower) return false;
      layout::log::layout().debug("  valley at {} kept: a clear gutter beside a short column of {} items", c, *lower);
      accepted.push_back({v, *lower, true, stretch_of[index_of(v)]});
      return true;
    };
    // On a page of few items the counts say nothing: only a clear gutter
    // parts it.
    if (evidence.few_items) {
      if (!clear()) layout::log::layout().debug("  valley at {} rejected: no clear gutter on a page of few items", c);
      continue;
    }
    if (smaller.count < kMinSmallerSide || larger < kMinLargerSide) {
      if (clear()) continue;
      layout::log::layout().debug("  valley at {} rejected: counts smaller={} larger={}", c, smaller.count, larger);
      continue;
    }
    // Lines that run across the valley in one item say it is no gutter:
    // the histogram leaves wide items out, so on a page of justified lines
    // set as whole items the fragments split at sentence spaces can leave
    // a low stretch where every row is printed.
    const std::size_t crossing = crossings[index_of(v)];
    if (crossing >= smaller.count) {
      layout::log::layout().debug("  valley at {} rejected: {} items cross it, {} on its smaller side", c, crossing, smaller.count);
      continue;
    }
    if (extent.narrow_height > 0) {
      const float overlap = std::max(0.0f, std::min(s.left.max_y, s.right.max_y) - std::max(s.left.min_y, s.right.min_y));
      const float ratio = overlap / extent.narrow_height;
      if (ratio < kMinSideOverlap) {
        if (clear()) continue;
        layout::log::layout().debug("  valley at {} rejected: overlap {}/{} = {} < {}", c, overlap, extent.narrow_height, ratio,
                                   kMinSideOverlap);
        continue;
      }
    }
    accepted.push_back({v, std::min(s.left.count, s.right.count), false, stretch_of[index_of(v)]});
  }
  auto score = [](const Accepted& a) { return static_cast<float>(a.v.end - a.v.start) * static_cast<float>(a.lower); };
  // A short column is as wide as the others: a clear stretch that leaves a
  // strip much narrower than the widest column is white between the words
  // of the short column's few lines. So is a valley there that shows no
  // gutter at the rows beside it (word spaces of stretched lines lined up
  // over a figure's labels): only a real gutter keeps a narrow strip.
  std::size_t word_space_tries = 0;
  std::optional<BaselineRows> rows;  // the items' rows, once a strip is tried
  for (;;) {
    std::vector<float> bounds{left};
    for (const auto& a : accepted)
      bounds.push_back(static_cast<float>(a.v.start + a.v.end) * 0.5f * bin_width + left);
    bounds.push_back(right);
    float widest = 0;
    for (std::size_t k = 1; k < bounds.size(); ++k) widest = std::max(widest, bounds[k] - bounds[k - 1]);
    std::optional<std::size_t> drop;
    float narrowest = widest;
    // accepted[j] is bounds[j + 1].
    auto word_spaces = [&](std::size_t j) {
      if (word_space_tries++ >= kMaxWordSpaceTries) return false;
      if (!rows) rows = baseline_rows(items);
      if (!is_word_space_white(*rows, bounds[j], bounds[j + 1], bounds[j + 2])) return false;
      layout::log::layout().debug("  valley at {} is the word spaces of its rows", bounds[j + 1]);
      return true;
    };
    for (std::size_t k = 1; k < bounds.size(); ++k) {
      const float w = bounds[k] - bounds[k - 1];
      if (!(w < kMinShortColumnShare * widest) || !(w < narrowest)) continue;
      // The strip's boundaries are accepted[k - 2] (left) and accepted[k - 1]
      // (right). Of two clear ones, or two parts of one low stretch, the
      // weaker goes: the white between a contents list's entries and their
      // page numbers is narrower, or has fewer items beside it, than the
      // gutter past the numbers.
      const bool siblings = k >= 2 && k < bounds.size() - 1 && accepted[k - 2].stretch == accepted[k - 1].stretch;
      const bool right_clear = k < bounds.size() - 1 && (accepted[k - 1].clear || siblings || word_spaces(k - 1));
      const bool left_clear = k >= 2 && (accepted[k - 2].clear || siblings || word_spaces(k - 2));
      if (right_clear && left_clear) drop = weaker_of_pair(bounds, k, score(accepted[k - 2]), score(accepted[k - 1]));
      else if (right_clear) drop = k - 1;
      else if (left_clear) drop = k - 2;
      else continue;
      narrowest = w;
    }
    if (!drop) break;
    layout::log::layout().debug("  boundary dropped: it leaves a strip too narrow for a column");
    accepted.erase(accepted.begin() + static_cast<std::ptrdiff_t>(*drop));
  }
  if (accepted.empty()) {
    layout::log::layout().debug("page {}: {} valleys found but none passed validation", page, valleys.size());
    return single;
  }
  auto centre = [&](const Valley& v) { return static_cast<float>(v.start + v.end) * 0.5f * bin_width + left; };
  if (layout::log::layout().should_log(spdlog::level::debug)) {
    std::vector<float> cs;
    for (const auto& a : accepted) cs.push_back(centre(a.v));
    layout::log::layout().debug("page {}: {} columns detected (boundaries: [{}])", page, accepted.size() + 1,
                               fmt::join(cs, ", "));
  }
  if (accepted.size() >= kMaxKeptValleys + 1) {
    common::stable_sort(accepted, [&](const Accepted& a, const Accepted& b) { return score(a) > score(b); });
    accepted.resize(kMaxKeptValleys);
    common::stable_sort(accepted, [](const Accepted& a, const Accepted& b) { return a.v.start < b.v.start; });
  }
  std::vector<ColumnSpan> spans;
  float from = left;
  for (const auto& a : accepted) {
    const float c = centre(a.v);
    spans.emplace_back(from, c);
    from = c;
  }
  spans.emplace_back(from, right);
  return spans;
}

}  // namespace folioscan::layout
