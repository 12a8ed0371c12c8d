// Column detection: the driver. The page's bounds, its coverage histogram
// and valleys, their validation, and the fallbacks in the order they are
// tried; each step lives in a file of its own.
#include "folioscan/layout/column_detection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/clear_gutter.h"
#include "folioscan/layout/coverage_valleys.h"
#include "folioscan/layout/layout_log.h"
#include "folioscan/layout/narrow_valleys.h"
#include "folioscan/layout/page_bounds.h"
#include "folioscan/layout/steady_gutter.h"

namespace folioscan::layout {
namespace {

constexpr float kMinSplitSpan = 200.0f;
constexpr std::size_t kMinItemsToSplit = 20;
constexpr std::size_t kMinItemsForRelative = 30;
constexpr float kMinBinWidth = 2.0f;
constexpr float kBinWidthShare = 1.0f / 65536.0f;
constexpr std::size_t kMaxBins = 65536;
// A page of few items holds this many at least to be split.
constexpr std::size_t kMinFewItems = 4;

std::vector<ColumnSpan> page_columns(const ItemRefs& items, std::uint32_t page, bool no_xy_cut, bool few_items);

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

}  // namespace folioscan::layout
