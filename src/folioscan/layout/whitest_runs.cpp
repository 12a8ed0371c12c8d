// The whitest parts of a low stretch.
#include "folioscan/layout/whitest_runs.h"

#include <algorithm>
#include <utility>

#include "folioscan/common/stable_sort.h"
#include "folioscan/layout/coverage_valleys.h"

namespace folioscan::layout {
namespace {

// A low stretch is tried at this many of its whitest parts at most; one
// white run holding its centre and this share of it leaves it whole.
constexpr std::size_t kMaxWhiteRuns = 4;
constexpr float kMostlyWhiteShare = 0.6f;
// Items across a gutter (a title's lines) that may lift its white above
// the least coverage of its stretch.
constexpr std::uint32_t kMaxLiftedCover = 2;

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

}  // namespace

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

}  // namespace folioscan::layout
