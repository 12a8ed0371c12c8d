// Region finding: the small-font bands and the body-font rows whose column
// clusters line up.
#include <algorithm>
#include <cmath>
#include <limits>

#include "folioscan/common/float_orderings.h"
#include "folioscan/tables/detect_heuristic/first_row_index.h"
#include "folioscan/tables/detect_heuristic/heuristic_tables.h"
#include "folioscan/tables/row_routines.h"
#include "folioscan/tables/tables_log.h"

namespace folioscan::tables::detect_heuristic {
namespace {

// Small-font values more than this apart start a new region; a region needs
// this many values and is padded by this much.
constexpr float kSmallFontGap = 30.0f;
constexpr std::size_t kMinRegionValues = 4;
constexpr float kRegionPad = 5.0f;
// Candidates within this of a row's first one share the row.
constexpr float kStrictRowReach = 8.0f;
// Sorted x values more than this right of the current cluster start open
// the next cluster.
constexpr float kClusterReach = 20.0f;
constexpr std::size_t kMinClusters = 2;
constexpr std::size_t kMinQualifyingRows = 3;
// Rows further apart than this many median gaps (at least the floor) split
// groups.
constexpr float kGapFactor = 3.0f;
constexpr float kMinGapLimit = 25.0f;
constexpr std::size_t kMinGroupRows = 3;
// Cluster starts closer than this match.
constexpr float kStartMatch = 10.0f;
constexpr float kMinAlignment = 0.5f;
// A run cut out of a group that failed must line up clearly better than
// that: neighbouring lines of justified prose set word by word match about
// half of their starts by chance.
constexpr float kMinRunAlignment = 0.6f;
// The alignment score compares every pair of rows of a group. Beyond this
// many rows (no printed page holds them: rows lie at least 8 apart) each row
// is compared with the next this-many-minus-one rows only, which keeps a
// hostile page linear.
constexpr std::size_t kMaxScoredRows = 400;

// Starts of `a` within reach of some start of `b`; both ascend, so one merge
// walk finds each start's nearest neighbours below and above.
std::size_t matched_starts(const std::vector<float>& a, const std::vector<float>& b) {
  std::size_t matched = 0, j = 0;
  for (float s : a) {
    while (j + 1 < b.size() && b[j + 1] <= s) ++j;
    bool hit = !b.empty() && std::fabs(s - b[j]) < kStartMatch;
    if (!hit && j + 1 < b.size()) hit = std::fabs(s - b[j + 1]) < kStartMatch;
    matched += hit ? 1 : 0;
  }
  return matched;
}

}  // namespace

std::vector<Region> small_font_regions(std::vector<float> ys) {
  common::sort_f32_asc(ys);
  std::vector<Region> out;
  for (std::size_t i = 0; i < ys.size();) {
    std::size_t j = i + 1;
    while (j < ys.size() && !(ys[j] - ys[j - 1] > kSmallFontGap)) ++j;
    if (j - i >= kMinRegionValues) out.push_back({ys[i] - kRegionPad, ys[j - 1] + kRegionPad});
    i = j;
  }
  return out;
}

float row_pair_alignment(const std::vector<float>& a, const std::vector<float>& b) {
  const std::size_t m = std::max(a.size(), b.size());
  if (m == 0) return 0;
  return static_cast<float>(matched_starts(a, b) + matched_starts(b, a)) / (2.0f * static_cast<float>(m));
}

std::vector<std::pair<std::size_t, std::size_t>> aligned_runs(const std::vector<std::vector<float>>& starts) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::size_t from = 0;
  auto close = [&](std::size_t to) {
    // The whole group was scored already.
    if (to - from >= kMinGroupRows && to - from < starts.size()) runs.emplace_back(from, to);
    from = to;
  };
  for (std::size_t i = 1; i < starts.size(); ++i)
    if (row_pair_alignment(starts[i - 1], starts[i]) < kMinAlignment) close(i);
  close(starts.size());
  return runs;
}

float group_alignment_score(const std::vector<std::vector<float>>& starts) {
  float sum = 0;
  std::size_t pairs = 0;
  for (std::size_t a = 0; a < starts.size(); ++a) {
    const std::size_t end = std::min(starts.size(), a + kMaxScoredRows);
    for (std::size_t b = a + 1; b < end; ++b) {
      sum += row_pair_alignment(starts[a], starts[b]);
      ++pairs;
    }
  }
  return pairs == 0 ? 0.0f : sum / static_cast<float>(pairs);
}

std::vector<Region> find_table_regions_strict(const std::vector<IndexedItem>& candidates,
                                              std::vector<Region>* cut_groups,
                                              const std::vector<BarrierLine>& barriers) {
  auto& log = tables::log::detect_heuristic();
  std::vector<KeyedRow<std::vector<float>>> rows;
  FirstRowIndex lookup(kStrictRowReach);
  for (const auto& [index, item] : candidates) {
    (void)index;
    if (auto r = lookup.find(item->y)) {
      rows[*r].second.push_back(item->x);
    } else {
      lookup.add(item->y, rows.size());
      rows.push_back({item->y, {item->x}});
    }
  }
  std::vector<KeyedRow<std::vector<float>>> qualifying;
  for (auto& [y, xs] : rows) {
    common::sort_f32_asc(xs);
    std::vector<float> starts;
    for (float x : xs)
      if (starts.empty() || x - starts.back() > kClusterReach) starts.push_back(x);
    if (starts.size() >= kMinClusters) qualifying.push_back({y, std::move(starts)});
  }
  log.debug("find_table_regions_strict: {} row groups, {} qualifying (2+ X-clusters)", rows.size(), qualifying.size());
  if (qualifying.size() < kMinQualifyingRows) return {};
  order_rows_by_key(qualifying);

  std::vector<float> gaps;
  gaps.reserve(qualifying.size() - 1);
  for (std::size_t i = 1; i < qualifying.size(); ++i) gaps.push_back(std::fabs(qualifying[i].first - qualifying[i - 1].first));
  common::sort_f32_asc(gaps);
  const float scaled = gaps[gaps.size() / 2] * kGapFactor;
  const float gap_limit = scaled >= kMinGapLimit ? scaled : kMinGapLimit;

  std::vector<Region> out;
  auto starts_of = [&](std::size_t from, std::size_t to) {
    std::vector<std::vector<float>> starts;
    starts.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) starts.push_back(qualifying[i].second);
    return starts;
  };
  auto region_of = [&](std::size_t from, std::size_t to) {
    return Region{qualifying[from].first - kRegionPad, qualifying[to - 1].first + kRegionPad};
  };
  auto close_group = [&](std::size_t from, std::size_t to) {
    if (to - from < kMinGroupRows) return;
    const auto starts = starts_of(from, to);
    const float score = group_alignment_score(starts);
    log.debug("  candidate region: {} rows, avg alignment score={:.2f}", to - from, score);
    if (score >= kMinAlignment) {
      out.push_back(region_of(from, to));
      return;
    }
    if (cut_groups) cut_groups->push_back(region_of(from, to));
    std::size_t last_end = 0;  // one past the last row of the previous run kept
    for (const auto& [a, b] : aligned_runs(starts)) {
      const float run_score = group_alignment_score(starts_of(from + a, from + b));
      log.debug("  aligned run: rows {}..{} of {}, avg alignment score={:.2f}", a, b - 1, to - from, run_score);
      if (run_score < kMinRunAlignment) continue;
      Region region = region_of(from + a, from + b);
      // Two runs kept back to back may lie closer than the padding: they
      // meet halfway, so that no item is a candidate of both.
      if (last_end == a && a > 0 && region.y_from <= out.back().y_to) {
        const float mid = 0.5f * (qualifying[from + a - 1].first + qualifying[from + a].first);
        out.back().y_to = mid;
        region.y_from = std::nextafter(mid, std::numeric_limits<float>::infinity());
      }
      out.push_back(region);
      last_end = b;
    }
  };
  // The candidates' x range: a barrier beside it (in another column) parts
  // nothing.
  float x_lo = std::numeric_limits<float>::infinity(), x_hi = -x_lo;
  for (const auto& [index, item] : candidates) {
    (void)index;
    x_lo = std::min(x_lo, item->x);
    x_hi = std::max(x_hi, item->x + item->width);
  }
  // The heights of the barriers over that range, ascending, so that each
  // pair of rows looks up the first one above the lower row.
  std::vector<float> barrier_ys;
  for (const auto& b : barriers)
    if (!std::isnan(b.y) && b.x_to > x_lo && b.x_from < x_hi) barrier_ys.push_back(b.y);
  common::sort_f32_asc(barrier_ys);
  auto parted_by_barrier = [&](float y_a, float y_b) {
    const float lo = std::min(y_a, y_b) + kStrictRowReach, hi = std::max(y_a, y_b) - kStrictRowReach;
    if (std::isnan(lo) || std::isnan(hi)) return false;
    const auto above = std::upper_bound(barrier_ys.begin(), barrier_ys.end(), lo);
    return above != barrier_ys.end() && *above < hi;
  };
  std::size_t start = 0;
  for (std::size_t i = 1; i < qualifying.size(); ++i) {
    if (qualifying[i].first - qualifying[i - 1].first > gap_limit ||
        parted_by_barrier(qualifying[i - 1].first, qualifying[i].first)) {
      close_group(start, i);
      start = i;
    }
  }
  close_group(start, qualifying.size());
  return out;
}

}  // namespace folioscan::tables::detect_heuristic
