// Column positions of a borderless table from the x where its items start:
// cluster the sorted starts under a threshold read from their spacing, fold
// small stray clusters into a neighbouring numeric column, and keep the
// clusters enough items support.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>
#include <utility>
#include <vector>

#include "folioscan/common/float_orderings.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/tables/grid/grid.h"
#include "folioscan/tables/tables_log.h"

namespace folioscan::tables::grid {
namespace {

// The threshold between columns: at least this, at most that, and the
// spacing assumed for a lone start.
constexpr float kMinThreshold = 25.0f;
constexpr float kMaxThreshold = 50.0f;
constexpr float kLoneStartSpacing = 60.0f;
// At most this many gaps are trimmed off each end before the largest jump is
// looked for.
constexpr std::size_t kMaxGapTrim = 3;
// Dense pages (many items, small gaps with a clear jump) cluster on the last
// start instead of the mean, under a tighter threshold.
constexpr float kDenseMidGap = 15.0f;
constexpr float kDenseJump = 2.0f;
constexpr std::size_t kDenseItems = 500;
constexpr float kDenseMaxThreshold = 25.0f;
constexpr float kGapFloor = 8.0f;
// A jump this large between gap sizes lowers the threshold to the gap between.
constexpr float kClearJump = 10.0f;
// Merging: the most distant two centres may be, in thresholds; the most items
// the smaller cluster may have near it; the numeric share the larger needs.
constexpr float kMergeReach = 1.5f;
constexpr std::size_t kMergeMaxSmall = 5;
constexpr float kMergeNumericShare = 0.5f;
// Merging only starts with this many clusters.
constexpr std::size_t kMergeMinClusters = 3;
// Two neighbouring positions are one centred column cut in two when their
// items' centres lie within this of each other (at least the floor) and no
// line holds an item of each: lines within this share of the font size.
constexpr float kCentreShare = 0.15f;
constexpr float kMinCentreReach = 3.0f;
constexpr float kSameLineShare = 0.5f;
// An item this far from its column's position is placed in no column.
constexpr float kJoinedPlacementReach = 25.0f;
// Past this many positions the region is no table; the join is not tried.
constexpr std::size_t kMaxJoinedPositions = 32;
// A body-font region where one column holds more than this share of the items
// (tenths) is running text.
constexpr std::size_t kRunningTextTenths = 6;

// Item starts sorted, with a prefix count of numeric texts, so that the items
// near a centre are counted in logarithmic time instead of by a scan of all
// items at every merge step. The counts equal the scan's exactly: x - c is
// monotone in x, so the starts with |x - c| < t form one run of the sorted list.
class StartIndex {
 public:
  explicit StartIndex(const std::vector<IndexedItem>& items) {
    std::vector<std::pair<float, bool>> starts;
    starts.reserve(items.size());
    for (const auto& [index, item] : items) {
      (void)index;
      // A NaN start is never near anything; leaving it out keeps the order monotone.
      if (!std::isnan(item->x)) starts.emplace_back(item->x, is_numeric_column_text(item->text));
    }
    common::stable_sort(starts, [](const auto& a, const auto& b) { return common::total_less(a.first, b.first); });
    xs_.reserve(starts.size());
    numeric_before_.reserve(starts.size() + 1);
    numeric_before_.push_back(0);
    for (const auto& [x, numeric] : starts) {
      xs_.push_back(x);
      numeric_before_.push_back(numeric_before_.back() + (numeric ? 1 : 0));
    }
  }

  // (near items, numeric near items) for |x - centre| < threshold.
  std::pair<std::size_t, std::size_t> near(float centre, float threshold) const {
    if (!std::isfinite(centre) || !(threshold > 0.0f)) return {0, 0};
    const auto lo = std::partition_point(xs_.begin(), xs_.end(), [&](float x) { return !(x - centre > -threshold); });
    const auto hi = std::partition_point(lo, xs_.end(), [&](float x) { return x - centre < threshold; });
    const auto a = static_cast<std::size_t>(lo - xs_.begin());
    const auto b = static_cast<std::size_t>(hi - xs_.begin());
    return {b - a, numeric_before_[b] - numeric_before_[a]};
  }

 private:
  std::vector<float> xs_;
  std::vector<std::size_t> numeric_before_;
};

// A cluster in the merge walk: its values in order and their running sum
// (single precision, from -0 in list order, as the mean is defined).
struct Cluster {
  std::vector<float> values;
  float sum = -0.0f;
  std::size_t prev = 0, next = 0;  // neighbours in the list; kNone at the ends
  bool alive = true;

  void add(float v) {
    values.push_back(v);
    sum += v;
  }
  float mean() const { return sum / static_cast<float>(values.size()); }
};
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

ClusterStats stats_of(const Cluster& c, const StartIndex& index, float threshold) {
  ClusterStats s;
  s.centre = c.mean();
  const auto [near, numeric] = index.near(s.centre, threshold);
  s.near_count = near;
  s.numeric_share = near == 0 ? 0.0f : static_cast<float>(numeric) / static_cast<float>(near);
  return s;
}

bool should_merge(const ClusterStats& a, const ClusterStats& b, float threshold) {
  if (!(std::fabs(b.centre - a.centre) <= kMergeReach * threshold)) return false;
  const bool a_larger = a.near_count >= b.near_count;
  const ClusterStats& larger = a_larger ? a : b;
  const ClusterStats& smaller = a_larger ? b : a;
  return larger.numeric_share > kMergeNumericShare && smaller.near_count <= kMergeMaxSmall &&
         smaller.near_count <= larger.near_count / 2;
}

// Folds small clusters into a numeric neighbour, pass after pass until a pass
// merges nothing. A pair's decision depends only on its two clusters, so a
// pass only needs to look again at pairs one of whose clusters changed since
// the pair was last judged: the others would give the same "no". Each pass
// visits those pairs left to right, as a full pass would.
void merge_numeric_neighbours(std::vector<Cluster>& clusters, const StartIndex& index, float threshold) {
  const std::size_t n = clusters.size();
  for (std::size_t i = 0; i < n; ++i) {
    clusters[i].prev = i == 0 ? kNone : i - 1;
    clusters[i].next = i + 1 == n ? kNone : i + 1;
  }
  std::set<std::size_t> pending;
  for (std::size_t i = 0; i + 1 < n; ++i) pending.insert(i);
  while (!pending.empty()) {
    std::set<std::size_t> again;
    for (std::size_t i : pending) {
      Cluster& left = clusters[i];
      if (!left.alive) continue;
      while (left.next != kNone) {
        Cluster& right = clusters[left.next];
        const ClusterStats a = stats_of(left, index, threshold);
        const ClusterStats b = stats_of(right, index, threshold);
        if (!should_merge(a, b, threshold)) break;
        tables::log::grid().debug(
            "  merging column clusters: center {:.1f} ({} items, {:.0f}% numeric) + {:.1f} ({} items, {:.0f}% "
            "numeric), dist={:.1f}",
            a.centre, a.near_count, a.numeric_share * 100.0f, b.centre, b.near_count, b.numeric_share * 100.0f,
            std::fabs(b.centre - a.centre));
        for (float v : right.values) left.add(v);
        right.values.clear();
        right.alive = false;
        left.next = right.next;
        if (right.next != kNone) clusters[right.next].prev = i;
        if (left.prev != kNone) again.insert(left.prev);
      }
    }
    pending = std::move(again);
  }
  std::vector<Cluster> kept;
  for (auto& c : clusters)
    if (c.alive) kept.push_back(std::move(c));
  clusters = std::move(kept);
}

std::vector<Cluster> clusters_of(const std::vector<std::vector<float>>& values) {
  std::vector<Cluster> out(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    for (float v : values[i]) out[i].add(v);
  return out;
}

float median_of(std::vector<float> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end(),
                   [](float a, float b) { return common::total_less(a, b); });
  return v[v.size() / 2];
}

// Whether a line holds an item of each list: both sorted by y.
bool share_a_line(const std::vector<const common::TextItem*>& a, const std::vector<const common::TextItem*>& b) {
  std::size_t j = 0;
  for (const auto* x : a) {
    while (j < b.size() && b[j]->y < x->y - kSameLineShare * std::fmax(x->font_size, b[j]->font_size)) ++j;
    for (std::size_t k = j; k < b.size(); ++k) {
      const float reach = kSameLineShare * std::fmax(x->font_size, b[k]->font_size);
      if (b[k]->y > x->y + reach) break;
      if (std::fabs(b[k]->y - x->y) <= reach) return true;
    }
  }
  return false;
}

// Centred cells of very different widths start far apart: a column's short
// and long texts make two start clusters that never share a line and whose
// centres agree. Such neighbours become one position, the mean of their
// starts.
void join_centred_splits(std::vector<float>& positions, const std::vector<IndexedItem>& items, float threshold) {
  const float reach = std::fmax(kMinCentreReach, kCentreShare * threshold);
  if (positions.size() > kMaxJoinedPositions) return;
  for (bool joined = true; joined && positions.size() > 1;) {
    joined = false;
    std::vector<std::vector<const common::TextItem*>> members(positions.size());
    for (const auto& [index, item] : items) {
      (void)index;
      if (!std::isfinite(item->x) || !std::isfinite(item->y)) continue;
      std::size_t best = 0;
      for (std::size_t p = 1; p < positions.size(); ++p)
        if (std::fabs(item->x - positions[p]) < std::fabs(item->x - positions[best])) best = p;
      members[best].push_back(item);
    }
    for (auto& m : members)
      std::sort(m.begin(), m.end(), [](const common::TextItem* a, const common::TextItem* b) { return a->y < b->y; });
    for (std::size_t p = 0; p + 1 < positions.size(); ++p) {
      const auto& a = members[p];
      const auto& b = members[p + 1];
      if (a.empty() || b.empty()) continue;
      auto centres = [](const std::vector<const common::TextItem*>& m) {
        std::vector<float> c;
        for (const auto* it : m) c.push_back(it->x + 0.5f * std::fmax(it->width, 0.0f));
        return median_of(std::move(c));
      };
      if (!(std::fabs(centres(a) - centres(b)) <= reach) || share_a_line(a, b)) continue;
      float sum = 0;
      for (const auto* it : a) sum += it->x;
      for (const auto* it : b) sum += it->x;
      const float joined_at = sum / static_cast<float>(a.size() + b.size());
      // Every item of both halves must still be placed in the joined column:
      // near enough to its position, and nearer to it than to a neighbour.
      const float left = p > 0 ? positions[p - 1] : -INFINITY;
      const float right = p + 2 < positions.size() ? positions[p + 2] : INFINITY;
      auto placed = [&](const common::TextItem* it) {
        const float d = std::fabs(it->x - joined_at);
        return d < kJoinedPlacementReach && d < std::fabs(it->x - left) && d < std::fabs(it->x - right);
      };
      if (!std::all_of(a.begin(), a.end(), placed) || !std::all_of(b.begin(), b.end(), placed)) continue;
      tables::log::grid().debug("  joining centred column halves at {:.1f} and {:.1f}", positions[p], positions[p + 1]);
      positions[p] = joined_at;
      positions.erase(positions.begin() + static_cast<std::ptrdiff_t>(p + 1));
      joined = true;
      break;
    }
  }
}

}  // namespace

void merge_column_clusters(std::vector<std::vector<float>>& clusters, const std::vector<IndexedItem>& items,
                           float threshold) {
  if (clusters.size() < kMergeMinClusters) return;
  std::vector<Cluster> work = clusters_of(clusters);
  merge_numeric_neighbours(work, StartIndex(items), threshold);
  clusters.clear();
  for (auto& c : work) clusters.push_back(std::move(c.values));
}

bool is_numeric_column_text(std::string_view text) {
  const std::string_view t = fonts::text_utils::trim_ws(text);
  bool digit = false;
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != ',' && c != '.' && c != '%' && c != '+' && c != '-') {
      return false;
    }
  }
  return digit;
}

ClusterStats column_cluster_stats(const std::vector<IndexedItem>& items, float threshold,
                                  const std::vector<float>& cluster) {
  ClusterStats s;
  float sum = -0.0f;
  for (float v : cluster) sum += v;
  s.centre = sum / static_cast<float>(cluster.size());
  std::size_t numeric = 0;
  for (const auto& [index, item] : items) {
    (void)index;
    if (std::fabs(item->x - s.centre) < threshold) {
      ++s.near_count;
      if (is_numeric_column_text(item->text)) ++numeric;
    }
  }
  s.numeric_share = s.near_count == 0 ? 0.0f : static_cast<float>(numeric) / static_cast<float>(s.near_count);
  return s;
}

void keep_supported_column_positions(std::vector<float>& positions, const std::vector<IndexedItem>& items,
                                     float threshold, std::size_t min_support) {
  std::vector<const common::TextItem*> refs;
  refs.reserve(items.size());
  for (const auto& entry : items) refs.push_back(entry.second);
  positions = extractor::supported_positions(positions, refs, threshold, min_support);
}

std::vector<float> find_column_boundaries(const std::vector<IndexedItem>& items, bool body_font_pass) {
  std::vector<float> xs;
  xs.reserve(items.size());
  for (const auto& entry : items)
    if (!std::isnan(entry.second->x)) xs.push_back(entry.second->x);
  if (xs.empty()) return {};
  common::sort_f32_asc(xs);

  const std::size_t n = xs.size();
  const float spacing = n >= 2 ? (xs.back() - xs.front()) / static_cast<float>(n - 1) : kLoneStartSpacing;
  float threshold = std::fmin(kMaxThreshold, std::fmax(kMinThreshold, spacing));

  bool dense = false;
  std::vector<float> gaps = position_gaps(xs);
  if (gaps.size() >= 3) {
    common::sort_f32_asc(gaps);
    const std::size_t g = gaps.size();
    const std::size_t trim = std::min(g / 2, kMaxGapTrim);
    bool any = false;
    float jump = 0.0f;
    std::size_t at = g / 2;
    for (std::size_t i = 0; i + 1 < g; ++i) {
      if (i + 1 < trim || g - 1 - i < trim) continue;
      const float j = gaps[i + 1] - gaps[i];
      if (!any || j > jump) {
        any = true;
        jump = j;
        at = i;
      }
    }
    const float mid = (gaps[at] + gaps[std::min(at + 1, g - 1)]) * 0.5f;
    if (mid < kDenseMidGap && jump > kDenseJump && items.size() > kDenseItems) {
      threshold = std::fmin(kDenseMaxThreshold, std::fmax(kGapFloor, mid));
      dense = true;
    } else if (jump > kClearJump && threshold > mid) {
      threshold = std::fmax(mid, kGapFloor);
    }
  }

  std::vector<Cluster> clusters(1);
  clusters.back().add(xs.front());
  for (std::size_t i = 1; i < n; ++i) {
    const Cluster& cur = clusters.back();
    const float reference = dense ? cur.values.back() : cur.mean();
    if (xs[i] - reference > threshold) clusters.emplace_back();
    clusters.back().add(xs[i]);
  }
  const std::size_t merged_from = clusters.size();

  const StartIndex index(items);
  if (clusters.size() >= kMergeMinClusters) merge_numeric_neighbours(clusters, index, threshold);

  std::vector<float> positions;
  positions.reserve(clusters.size());
  for (const auto& c : clusters) positions.push_back(c.mean());
  const std::size_t min_support = std::max<std::size_t>(2, (items.size() / std::max<std::size_t>(1, clusters.size())) / 4);
  keep_supported_column_positions(positions, items, threshold, min_support);
  join_centred_splits(positions, items, threshold);

  tables::log::grid().debug("  find_column_boundaries: {} columns (merged from {}), threshold={:.1f}, {} items",
                           positions.size(), merged_from, threshold, items.size());

  if (body_font_pass) {
    for (float p : positions)
      if (index.near(p, threshold).first * 10 > items.size() * kRunningTextTenths) return {};
  }
  return positions;
}

}  // namespace folioscan::tables::grid
