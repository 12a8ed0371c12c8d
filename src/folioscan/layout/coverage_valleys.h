// The coverage histogram of a page's items and its low stretches
// (valleys), the candidates for the gutters between columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "folioscan/layout/column_detection.h"

namespace folioscan::layout {

// A valley is at least this wide, its centre this share of the span off the
// page's edges.
inline constexpr float kMinValleyWidth = 8.0f;
inline constexpr float kEdgeMarginShare = 0.05f;
// Bins of at most this count are low on a page of few items.
inline constexpr std::uint32_t kFewItemsLowBin = 2;

// A float to a bin index: negative and NaN give 0, huge values saturate.
std::size_t saturating_index(float v, std::size_t limit);
// How many items cover each of `bins` bins of `bin_width` from `left`; items
// wider than most of the `span` take no part.
std::vector<std::uint32_t> coverage_histogram(const ItemRefs& items, float left, float span, float bin_width,
                                              std::size_t bins);
// The runs of low bins at least kMinValleyWidth wide whose centres stand
// off the page's edges. `min_threshold` raises the low-bin count; `quantised` counts the bins an
// item only touches at its ends as white: a gutter of 8 to 10 points between
// lines that end and start inside bins leaves only three whole white bins of
// two points, so a run one bin short of kMinValleyWidth is a valley too.
std::vector<Valley> low_valleys(const std::vector<std::uint32_t>& h, float bin_width, float span,
                                std::uint32_t min_threshold = 0, bool quantised = false);
// For each valley (ascending and disjoint, as the scan finds them) the
// number of items running across it from left of its start to right of its
// end. The valleys an item crosses are a contiguous range, so one pass with
// two binary searches per item counts them all.
std::vector<std::size_t> items_crossing_valleys(const std::vector<Valley>& valleys, const ItemRefs& items, float left,
                                                float bin_width);
// Of the items running across `v` whole, those whose midpoint lies on its
// left of `c` (`on_left`), else right of it.
std::size_t crossing_on_side(const ItemRefs& items, const Valley& v, float left, float bin_width, float c, bool on_left);
// Of the items running across `v` whole, those whose line lies strictly
// between `y_lo` and `y_hi`.
std::size_t crossing_between(const ItemRefs& items, const Valley& v, float left, float bin_width, float y_lo, float y_hi);
// `v` overlaps one of the valleys.
bool overlaps_any(const std::vector<Valley>& valleys, const Valley& v);
// The valleys with those that only a title above the columns and a caption
// below them lift above the low count, in order: on a page of short columns
// the highest bin counts a dozen rows, so two lines across a gutter hide
// it. Such a gutter's bins are low once the items crossing it whole are
// left out; there are a few of them, above or below all the others.
std::vector<Valley> with_lifted_valleys(std::vector<Valley> valleys, const std::vector<std::uint32_t>& h,
                                        const ItemRefs& items, float left, float bin_width, float span);

}  // namespace folioscan::layout
