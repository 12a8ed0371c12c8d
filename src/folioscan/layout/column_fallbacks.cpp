// The fallbacks of column detection: a relative valley of the smoothed
// histogram, the prose test that a shallow valley must pass, and the XY-cut.
#include <algorithm>
#include <cmath>
#include <limits>

#include "folioscan/common/float_orderings.h"
#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/common/value_lists.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/column_detection.h"
#include "folioscan/layout/item_measures.h"
#include "folioscan/layout/layout_log.h"
#include "folioscan/layout/layout_routines.h"

namespace folioscan::layout {
namespace {

// Relative valleys.
constexpr std::size_t kMinRelativeBins = 10;
constexpr std::size_t kSmoothRadius = 2;
constexpr std::size_t kPeakReach = 25;
constexpr std::size_t kMinimumReach = 3;
// A bin still counts as a minimum when a neighbour is up to this much lower, so a flat or slightly
// noisy floor yields several candidates, which are grouped later.
constexpr float kMinimumSlack = 0.5f;
constexpr float kMinValleyLevel = 1.0f;
constexpr float kMinPeak = 20.0f;
// The lower peak must reach this share of the higher: 50 and 25 pass, 60 and 21 do not.
constexpr float kMinPeakBalance = 0.4f;
constexpr float kMaxDepth = 0.6f;
constexpr std::size_t kGroupReach = 5;
constexpr std::size_t kValleyBefore = 2, kValleyAfter = 3;

// Prose test.
constexpr float kMinProseWidth = 120.0f;
constexpr std::size_t kMinProseItems = 8;
constexpr std::size_t kMinProseLines = 8;
constexpr float kProseLineKeyGap = 3.0f;
constexpr double kMinWideLineShare = 0.4;
constexpr std::uint64_t kMinWideRun = 6;
constexpr double kMaxItemsPerLine = 3.5;

// XY-cut.
constexpr float kMinCutWidth = 200.0f;
constexpr float kMinCutGap = 15.0f;
constexpr float kMinCutSideShare = 0.1f;
constexpr std::size_t kMinCutLarger = 10;
// Exclusive bound: the smaller side needs at least three items.
constexpr std::size_t kMinCutSmallerAbove = 2;
constexpr float kMinCutOverlap = 0.2f;

// The depth is the smoothed level at the bin divided by the lower of its two peaks, so a smaller
// value means a deeper valley.
struct Candidate {
  std::size_t bin;
  float depth;
};

}  // namespace

// Smooths the histogram, collects bins that are local minima between two high peaks, merges
// neighbouring ones into groups and returns the deepest group as a single valley, whatever the
// number of groups.
std::vector<Valley> find_relative_valleys(const std::vector<std::uint32_t>& histogram, std::size_t bin_count,
                                          float bin_width, float span, float edge_margin) {
  bin_count = std::min(bin_count, histogram.size());
  if (bin_count < kMinRelativeBins) return {};
  std::vector<float> s(bin_count);
  for (std::size_t i = 0; i < bin_count; ++i) {
    const std::size_t a = i >= kSmoothRadius ? i - kSmoothRadius : 0, b = std::min(i + kSmoothRadius, bin_count - 1);
    float sum = 0;
    for (std::size_t k = a; k <= b; ++k) sum += static_cast<float>(histogram[k]);
    // The window is cut short at both ends, so the sum is divided by the bins actually added; a
    // fixed divisor would make the ends look lower than they are.
    s[i] = sum / static_cast<float>(b - a + 1);
  }
  std::vector<Candidate> cands;
  // Both peak searches need their full reach, so fewer than 51 bins give no candidate. Starting at
  // kPeakReach also keeps the unsigned subtractions below from wrapping.
  for (std::size_t j = kPeakReach; j + kPeakReach < bin_count; ++j) {
    const float v = s[j];
    if (!(v >= kMinValleyLevel)) continue;
    bool minimum = true;
    for (std::size_t k = j - kMinimumReach; k <= std::min(j + kMinimumReach, bin_count - 1) && minimum; ++k)
      minimum = s[k] >= v - kMinimumSlack;
    if (!minimum) continue;
    float l = 0, r = 0;
    for (std::size_t k = j - kPeakReach; k < j; ++k) l = std::max(l, s[k]);
    for (std::size_t k = j + 1; k <= std::min(j + kPeakReach, bin_count - 1); ++k) r = std::max(r, s[k]);
    if (l < kMinPeak || r < kMinPeak) continue;
    const float lo = std::min(l, r), hi = std::max(l, r);
    if (lo / hi < kMinPeakBalance) continue;
    // With peaks of 50 and 30 and a level of 15, the balance is 0.6 and the depth 0.5, so the bin
    // passes both tests. The peak minimum above keeps the divisor from being zero.
    const float depth = v / lo;
    if (!(depth < kMaxDepth)) continue;
    const float pos = static_cast<float>(j) * bin_width;
    if (!(pos > edge_margin && pos < span - edge_margin)) continue;
    cands.push_back({j, depth});
  }
  if (cands.empty()) return {};
  std::vector<Candidate> groups;  // each group's deepest candidate
  for (std::size_t i = 0; i < cands.size(); ++i) {
    // The distance is measured from the previous candidate, not from the group's first, so a group
    // can grow long: bins 40, 44 and 49 form one, and 55 opens the next.
    if (i == 0 || cands[i].bin > cands[i - 1].bin + kGroupReach) {
      groups.push_back(cands[i]);
    } else if (cands[i].depth < groups.back().depth) {
      groups.back() = cands[i];
    }
  }
  auto valley_of = [&](const Candidate& c) {
    // Five bins centred on the candidate: bin 100 gives [98, 103), whose integer midpoint is 100
    // again, which the scoring below relies on.
    return Valley{c.bin >= kValleyBefore ? c.bin - kValleyBefore : 0, std::min(c.bin + kValleyAfter, bin_count)};
  };
  if (groups.size() == 1) return {valley_of(groups.front())};
  std::optional<Valley> best;
  float best_score = 0;
  for (const auto& g : groups) {
    const Valley v = valley_of(g);
    const std::size_t mid = (v.start + v.end) / 2;
    std::optional<float> score;
    for (const auto& c : cands) {
      const std::size_t d = c.bin > mid ? c.bin - mid : mid - c.bin;
      if (d <= kGroupReach && (!score || c.depth < *score)) score = c.depth;
    }
    if (!score) continue;
    // The lowest depth wins; on a tie the leftmost group stays.
    if (!best || *score < best_score) {
      best = v;
      best_score = *score;
    }
  }
  if (!best) return {};
  return {*best};
}

float capped_right_edge(const ItemRefs& items, float right) {
  float out = -std::numeric_limits<float>::infinity();
  // The fmax and fmin calls pass over a NaN operand, so an item with a NaN right edge counts as
  // reaching a finite `right`.
  for (const common::TextItem* it : items) out = std::fmax(out, std::fmin(item_right(*it), right));
  return out;
}

// Each span is tested alone, and the first one that fails rejects the whole split.
bool columns_have_prose(const std::vector<ColumnSpan>& spans, const ItemRefs& items) {
  for (const auto& [x0, x1] : spans) {
    if (x1 - x0 < kMinProseWidth) return false;
    std::vector<std::pair<float, const common::TextItem*>> in;
    for (const common::TextItem* it : items) {
      const float m = item_mid(*it);
      // Both ends are included, so an item centred exactly on a shared boundary counts for both
      // spans.
      if (m >= x0 && m <= x1) in.emplace_back(extractor::line_key(*it), it);
    }
    if (in.size() < kMinProseItems) return false;
    common::sort_f32_keyed_desc(in);
    LineRunStats stats;
    std::vector<const common::TextItem*> line;
    float line_key_value = 0;
    for (const auto& [key, it] : in) {
      // Keys are compared with the line's first item, not the previous one, so a line cannot drift
      // downwards: 700 and 698 share a line, 696.5 starts another. The negated test also gives a
      // NaN key a line of its own.
      if (!line.empty() && !(std::fabs(line_key_value - key) < kProseLineKeyGap)) {
        observe_line(stats, line, {x0, x1}, x1 - x0);
        line.clear();
      }
      if (line.empty()) line_key_value = key;
      line.push_back(it);
    }
    // The loop closes a line when the next one starts, so the last line is still pending here.
    observe_line(stats, line, {x0, x1}, x1 - x0);
    if (stats.lines_seen < kMinProseLines) return false;
    const double lines = static_cast<double>(stats.lines_seen);
    const double ratio = static_cast<double>(stats.wide_lines) / lines;
    const double average = static_cast<double>(stats.unraised_items) / lines;
    layout::log::layout().debug("columns_have_prose: col [{}..{}] lines={} full={} ratio={} run={} avg_items={}", x0, x1,
                               stats.lines_seen, stats.wide_lines, ratio, stats.longest_run, average);
    // Either measure of wide lines is enough: 7 of 20 gives 0.35, which still passes with a
    // longest run of 6. Too many items per line rejects the span regardless.
    if ((ratio < kMinWideLineShare && stats.longest_run < kMinWideRun) || average > kMaxItemsPerLine) return false;
  }
  return true;
}

// Sweeps the item extents from left to right for the widest white strip, then checks that both
// sides are wide enough, hold enough items and share enough height.
std::optional<std::vector<ColumnSpan>> xy_cut_columns(const ItemRefs& items, float left, float right,
                                                      std::uint32_t page) {
  const float w = right - left;
  if (!(w >= kMinCutWidth)) return std::nullopt;
  std::vector<common::FloatPair> e;
  e.reserve(items.size());
  for (const common::TextItem* it : items) e.push_back({it->x, item_right(*it)});
  common::order_pairs_by_first(e);
  if (e.size() < 2) return std::nullopt;
  float reach = e[0].second, best_gap = 0, split = 0;
  for (std::size_t i = 1; i < e.size(); ++i) {
    // The gap is measured from the greatest right edge so far, so one item across the page closes
    // every gap beneath it. Extents 50-200, 60-280 and 310-500 give a gap of 30 and a split at
    // 295.
    const float gap = e[i].first - reach;
    if (gap > best_gap) {
      best_gap = gap;
      split = (e[i].first + reach) * 0.5f;
    }
    reach = std::fmax(reach, e[i].second);
  }
  if (!(best_gap >= kMinCutGap)) return std::nullopt;
  if (split - left < kMinCutSideShare * w || right - split < kMinCutSideShare * w) return std::nullopt;
  std::size_t nl = 0, nr = 0;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float lt = -kInf, lb = kInf, rt = -kInf, rb = kInf;
  for (const common::TextItem* it : items) {
    const float m = item_mid(*it);
    if (m <= split) {
      ++nl;
      lt = std::fmax(lt, it->y);
      lb = std::fmin(lb, it->y);
    } else if (m > split) {
      // An item with a NaN midpoint fails both comparisons and is counted on neither side.
      ++nr;
      rt = std::fmax(rt, it->y);
      rb = std::fmin(rb, it->y);
    }
  }
  if (std::max(nl, nr) < kMinCutLarger || std::min(nl, nr) <= kMinCutSmallerAbove) return std::nullopt;
  const float overlap = std::min(lt, rt) - std::max(lb, rb);
  const float uni = std::max(lt, rt) - std::min(lb, rb);
  // Baselines 100 to 700 beside 500 to 700 share 200 of 600, about 0.33, and pass. Sides that do
  // not overlap count as 0, and the floor of 1 avoids dividing by zero when all baselines are
  // equal.
  if (std::max(overlap, 0.0f) / std::max(uni, 1.0f) < kMinCutOverlap) return std::nullopt;
  layout::log::layout().debug("page {}: XY-cut split at x={} (gap={}pt, left={}, right={})", page, split, best_gap, nl,
                             nr);
  return std::vector<ColumnSpan>{{left, split}, {split, right}};
}

}  // namespace folioscan::layout
