// Valley validation: which low stretches of the coverage histogram are
// gutters, judged by the items on either side, the items crossing them, the
// height their sides share, clear gutters beside a short column, and the
// width of the strips they leave.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "folioscan/common/stable_sort.h"
#include "folioscan/layout/clear_gutter.h"
#include "folioscan/layout/column_detection.h"
#include "folioscan/layout/coverage_valleys.h"
#include "folioscan/layout/item_measures.h"
#include "folioscan/layout/layout_log.h"
#include "folioscan/layout/valley_sides.h"
#include "folioscan/layout/whitest_runs.h"
#include "folioscan/layout/word_space_white.h"

namespace folioscan::layout {
namespace {

// Valleys that fail the count or height tests are tried as clear gutters at
// most this many times per call: each try is a pass over the items.
constexpr std::size_t kMaxClearGutterTries = 64;
// The column beside a clear gutter is at least this share of the widest.
constexpr float kMinShortColumnShare = 0.5f;
// Boundaries beside such a narrow strip are tried as word spaces at most
// this many times per call: each try is a pass over the items' rows.
constexpr std::size_t kMaxWordSpaceTries = 64;
// On a page of few items the larger side of a clear gutter holds two lines
// at least.
constexpr std::size_t kMinFewItemsLarger = 2;
// Lines across a valley between the first and last rows of both its sides,
// at this share of its smaller side's items and this many at least, say it
// is no gutter: a few labels of a chart run across the white of its legend.
constexpr float kMaxCrossingAmongShare = 0.5f;
constexpr std::size_t kMinCrossingAmong = 8;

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
    // Columns side by side leave no line across their gutter between their
    // first and last rows but a figure's caption or an equation; a justified
    // page's whole lines run across the low stretch among the rows split at
    // its sentence spaces.
    if (crossing > 0) {
      const float y_lo = std::max(s.left.min_y, s.right.min_y), y_hi = std::min(s.left.max_y, s.right.max_y);
      const std::size_t among = crossing_between(items, v, left, bin_width, y_lo, y_hi);
      if (among >= kMinCrossingAmong && static_cast<float>(among) >= kMaxCrossingAmongShare * static_cast<float>(smaller.count)) {
        layout::log::layout().debug("  valley at {} rejected: {} items cross it among the rows of its sides, {} on its smaller side",
                                   c, among, smaller.count);
        continue;
      }
    }
    // Read by midpoint, a line that runs across the valley counts on the
    // side of its middle; a side is a column by the items it holds of its
    // own: a title beside a questionnaire's short lines, under which two
    // wide lines cross the white, is no column.
    if (by_midpoint && crossing > 0) {
      const std::size_t across = crossing_on_side(items, v, left, bin_width, c, left_smaller);
      if (smaller.count - across < kMinSmallerSide) {
        layout::log::layout().debug("  valley at {} rejected: {} of the {} items of its smaller side cross it", c, across,
                                   smaller.count);
        continue;
      }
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
  std::vector<float> word_space_whites;  // boundaries found to be word spaces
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
      word_space_whites.push_back(bounds[j + 1]);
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
  // Of two boundaries that were both the word spaces of their rows only the
  // weaker went with the strip; the other is no gutter either.
  std::erase_if(accepted, [&](const Accepted& a) {
    const float c = static_cast<float>(a.v.start + a.v.end) * 0.5f * bin_width + left;
    return std::find(word_space_whites.begin(), word_space_whites.end(), c) != word_space_whites.end();
  });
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
