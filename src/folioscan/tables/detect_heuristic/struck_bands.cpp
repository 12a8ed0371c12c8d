// Struck-through bands and the eligibility of items inside them.
#include <algorithm>
#include <cmath>

#include "folioscan/common/value_lists.h"
#include "folioscan/tables/detect_heuristic/item_filters.h"
#include "folioscan/tables/detect_heuristic/item_preparation.h"
#include "folioscan/tables/detect_heuristic/orderings.h"

namespace folioscan::tables::detect_heuristic {
namespace {

// An item within this of a struck line's y belongs to it.
constexpr float kStruckLineReach = 8.0f;
// Consecutive struck lines at most this far apart form one band.
constexpr float kBandLineGap = 64.0f;
// Spans closer than this share of the text width merge.
constexpr float kSpanMergeShare = 0.2f;
// Merged spans widen by this on both sides, bands reach this far above and
// below their outer lines.
constexpr float kSpanWidening = 12.0f;
constexpr float kBandReach = 36.0f;
// A band whose merged spans cover this share of the text width is wide.
constexpr float kWideBandShare = 0.35f;
// Members of one underlined column start within this of its first member.
constexpr float kColumnReach = 4.0f;
// y positions further apart than this are distinct rows.
constexpr float kDistinctHeight = 8.0f;
constexpr std::size_t kColumnRows = 3;

// The first span that ends at or right of x. Merged spans do not overlap, so
// their ends ascend with their starts and a halving search finds it.
const Span* first_span_ending_at_or_after(const std::vector<Span>& spans, float x) {
  auto it = std::partition_point(spans.begin(), spans.end(), [x](const Span& s) { return !(s.second >= x); });
  return it == spans.end() ? nullptr : &*it;
}

std::vector<Span> merge_spans(std::vector<Span> spans, float text_width, float& covered) {
  common::order_pairs_by_first(spans);
  std::vector<Span> merged;
  covered = 0;
  // A negative or NaN width would leave overlapping spans unmerged, and the
  // span look-ups need them disjoint.
  const float share = kSpanMergeShare * text_width;
  const float reach = share >= 0 ? share : 0.0f;
  for (const auto& s : spans) {
    if (!merged.empty() && s.first - merged.back().second <= reach) {
      merged.back().second = std::max(merged.back().second, s.second);
    } else {
      merged.push_back(s);
    }
  }
  for (auto& m : merged) {
    covered += m.second - m.first;
    m.first -= kSpanWidening;
    m.second += kSpanWidening;
  }
  return merged;
}

void add_underline_columns(StruckBand& band, const std::vector<const common::TextItem*>& members) {
  const std::size_t underlined_rows = band.wide ? 2 : 1;
  for (std::size_t i = 0; i < members.size();) {
    std::size_t j = i + 1;
    while (j < members.size() && members[j]->x - members[i]->x <= kColumnReach) ++j;
    std::vector<const common::TextItem*> cluster(members.begin() + static_cast<std::ptrdiff_t>(i),
                                         members.begin() + static_cast<std::ptrdiff_t>(j));
    if (has_distinct_heights(cluster, false, kColumnRows) && has_distinct_heights(cluster, true, underlined_rows)) {
      Span col{members[i]->x - kColumnReach, members[j - 1]->x + kColumnReach};
      auto& cols = band.underline_columns;
      if (!cols.empty() && col.first <= cols.back().second) {
        cols.back().second = std::max(cols.back().second, col.second);
      } else {
        cols.push_back(col);
      }
    }
    i = j;
  }
}

}  // namespace

std::vector<StruckLine> struck_lines(const std::vector<common::TextItem>& items) {
  auto struck = struck_item_refs(items);
  sort_item_refs_by_y(struck);
  std::vector<StruckLine> lines;
  for (const auto* it : struck) {
    if (lines.empty() || !(std::fabs(it->y - lines.back().y) <= kStruckLineReach)) lines.push_back({it->y, {}});
    lines.back().spans.push_back({it->x, it->x + it->width});
  }
  return lines;
}

std::vector<StruckBand> struck_bands(const std::vector<common::TextItem>& items, float text_width) {
  const auto lines = struck_lines(items);
  std::vector<StruckBand> bands;
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t j = i + 1;
    while (j < lines.size() && lines[j].y - lines[j - 1].y <= kBandLineGap) ++j;
    if (j - i >= 2) {
      std::vector<StruckLine> run(lines.begin() + static_cast<std::ptrdiff_t>(i),
                                  lines.begin() + static_cast<std::ptrdiff_t>(j));
      StruckBand band;
      float covered = 0;
      band.spans = merge_spans(run_spans(run), text_width, covered);
      band.y_low = run.front().y - kBandReach;
      band.y_high = run.back().y + kBandReach;
      band.wide = covered >= kWideBandShare * text_width;
      bands.push_back(std::move(band));
    }
    i = j;
  }
  for (std::size_t i = 0; i + 1 < bands.size(); ++i) {
    if (bands[i].y_high >= bands[i + 1].y_low) {
      const float mid = (bands[i].y_high + bands[i + 1].y_low) * 0.5f;
      bands[i].y_high = mid;
      bands[i + 1].y_low = mid;
    }
  }
  // Members, left to right, give each band its underlined columns.
  if (bands.empty()) return bands;
  auto unstruck = unstruck_item_refs(items);
  sort_item_refs_by_x(unstruck);
  std::vector<std::vector<const common::TextItem*>> members(bands.size());
  for (const auto* it : unstruck) {
    const auto* b = band_at_height(bands, it->y);
    if (b && item_overlaps_spans(*it, b->spans)) members[static_cast<std::size_t>(b - bands.data())].push_back(it);
  }
  for (std::size_t i = 0; i < bands.size(); ++i) add_underline_columns(bands[i], members[i]);
  return bands;
}

const StruckBand* band_at_height(const std::vector<StruckBand>& bands, float y) {
  // Tops ascend (lines more than 64 apart cannot be pulled past each other by
  // the midpoint step), so the first top at or above y is a partition point.
  auto it = std::partition_point(bands.begin(), bands.end(), [y](const StruckBand& b) { return !(b.y_high >= y); });
  if (it == bands.end() || !(y >= it->y_low)) return nullptr;
  return &*it;
}

bool item_overlaps_spans(const common::TextItem& item, const std::vector<Span>& spans) {
  const auto* s = first_span_ending_at_or_after(spans, item.x);
  return s && s->first <= item.x + item.width;
}

bool x_in_intervals(const common::TextItem& item, const std::vector<Span>& spans) {
  const auto* s = first_span_ending_at_or_after(spans, item.x);
  return s && s->first <= item.x;
}

bool has_distinct_heights(const std::vector<const common::TextItem*>& items, bool underlined_only, std::size_t n) {
  if (n == 0) return true;
  float found[kColumnRows] = {};
  std::size_t count = 0;
  n = std::min(n, kColumnRows);
  for (const auto* it : items) {
    if (underlined_only && !it->underline) continue;
    bool distinct = true;
    for (std::size_t k = 0; k < count; ++k)
      if (!(std::fabs(it->y - found[k]) > kDistinctHeight)) distinct = false;
    if (!distinct) continue;
    found[count++] = it->y;
    if (count == n) return true;
  }
  return false;
}

bool item_line_test(const common::TextItem& item, const std::vector<StruckBand>& bands,
                    const std::vector<std::vector<Span>>& underline_columns) {
  if (item.strikethrough) return false;
  const auto* band = band_at_height(bands, item.y);
  if (!band) return true;
  const auto at = static_cast<std::size_t>(band - bands.data());
  static const std::vector<Span> kNone;
  const auto& cols = at < underline_columns.size() ? underline_columns[at] : kNone;
  if (band->wide && cols.empty()) return false;
  if (item_overlaps_spans(item, band->spans)) return x_in_intervals(item, cols);
  return true;
}

}  // namespace folioscan::tables::detect_heuristic
