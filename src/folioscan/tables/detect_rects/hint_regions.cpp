// Table-like areas where no table could be built, for a detector that looks
// at the text there.
#include <algorithm>
#include <cmath>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/tables/detect_rects/detect_rects_internal.h"

namespace folioscan::tables::detect_rects {
namespace {

// Collects regions that look like tables from box clusters, with limits on size and on nearby
// text. Given enough boxes, hint_regions takes large clusters and the clusters in `failed`, merges
// regions lying side by side and drops a lone one unless a failed cluster gave a hint. If nothing
// is left and the page has four to six boxes, a second pass takes small clusters with looser
// demands. Regions of the first pass carry their boxes; those of the second carry bounds alone.
constexpr std::size_t kCandidateBoxes = 30;
constexpr float kItemMargin = 15.0f;
constexpr float kMergeGap = 50.0f, kMaxMergedWidth = 400.0f;

// Needs at least one box, since it starts from boxes[0]. `rects` is left for the caller to fill.
TableHintRegion bounds_of(const std::vector<RectBox>& boxes) {
  TableHintRegion h;
  h.left = boxes[0].x, h.right = boxes[0].x + boxes[0].width;
  h.bottom = boxes[0].y, h.top = boxes[0].y + boxes[0].height;
  for (const auto& b : boxes) {
    h.left = std::min(h.left, b.x), h.right = std::max(h.right, b.x + b.width);
    h.bottom = std::min(h.bottom, b.y), h.top = std::max(h.top, b.y + b.height);
  }
  return h;
}

// Repeats until a pass merges nothing, because a grown region may now reach one it missed before.
// Each merge leaves one region fewer, so the loop ends.
void merge_hints(std::vector<TableHintRegion>& hints) {
  for (bool merged = true; merged;) {
    merged = false;
    common::stable_sort(hints, [](const auto& a, const auto& b) { return common::total_less(a.left, b.left); });
    std::vector<TableHintRegion> next;
    for (auto& h : hints) {
      auto s = std::find_if(next.begin(), next.end(), [&](const TableHintRegion& s) {
        // Two regions must share more than half the height of the lower one: with heights of 100
        // and 40, more than 20.
        const float overlap = std::min(s.top, h.top) - std::max(s.bottom, h.bottom);
        const float smaller = std::min(s.top - s.bottom, h.top - h.bottom);
        // The gap is negative where regions overlap sideways, which passes. Regions at 0 to 180
        // and 220 to 390 merge, with a gap of 40 and a joint width of 390; were the second to end
        // at 410, the width limit would keep them apart.
        return overlap > smaller * 0.5f && std::max(s.left, h.left) - std::min(s.right, h.right) < kMergeGap &&
               std::max(s.right, h.right) - std::min(s.left, h.left) <= kMaxMergedWidth;
      });
      if (s == next.end()) {
        next.push_back(std::move(h));
        continue;
      }
      s->left = std::min(s->left, h.left), s->right = std::max(s->right, h.right);
      s->bottom = std::min(s->bottom, h.bottom), s->top = std::max(s->top, h.top);
      s->rects.insert(s->rects.end(), h.rects.begin(), h.rects.end());
      merged = true;
    }
    hints = std::move(next);
  }
}

}  // namespace

std::vector<TableHintRegion> hint_regions(const std::vector<RectBox>& boxes,
                                          const std::vector<std::vector<RectBox>>& failed,
                                          const std::vector<common::TextItem>& items, std::uint32_t page,
                                          RectClusterings* memo) {
  std::vector<TableHintRegion> hints;
  bool failed_hint = false;
  if (boxes.size() >= kMinClusterSize) {
    for (const auto& c : cluster_rects(boxes, kTouchTolerance, kMinClusterSize, memo)) {
      if (c.size() < kCandidateBoxes) continue;
      auto cb = gather_boxes_by_index(c, boxes);
      auto h = bounds_of(cb);
      const float w = h.right - h.left, ht = h.top - h.bottom;
      // Written as a negated range test, so a NaN size is turned away too.
      if (!(w >= 30 && w <= 400 && ht >= 10 && ht <= 400)) continue;
      log().debug("page {}: hint candidate from {} rects: x={:.1f}..{:.1f} y={:.1f}..{:.1f} ({:.0f}×{:.0f})", page,
                  cb.size(), h.left, h.right, h.bottom, h.top, w, ht);
      // Moved only after the message above has read cb.size().
      h.rects = std::move(cb);
      hints.push_back(std::move(h));
    }
    for (const auto& f : failed) {
      if (f.size() < kMinClusterSize) continue;
      auto h = bounds_of(f);
      const float w = h.right - h.left, ht = h.top - h.bottom;
      const auto near = static_cast<std::size_t>(std::count_if(items.begin(), items.end(), [&](const common::TextItem& it) {
        return it.y >= h.bottom - kItemMargin && it.y <= h.top + kItemMargin && it.x >= h.left - kItemMargin &&
               it.x <= h.right + kItemMargin;
      }));
      // Failed clusters of fewer than 30 boxes must be narrower to count.
      const float max_w = f.size() < kCandidateBoxes ? 500.0f : 800.0f;
      // Besides the size limits, at least six items must lie within the bounds widened by the
      // margin.
      if (!(ht >= 100 && ht <= 600 && w <= max_w && near > 5)) continue;
      log().debug("page {}: failed-cluster hint from {} rects ({} items): x={:.1f}..{:.1f} y={:.1f}..{:.1f} ({:.0f}×{:.0f})",
                  page, f.size(), near, h.left, h.right, h.bottom, h.top, w, ht);
      h.rects = f;
      hints.push_back(std::move(h));
      failed_hint = true;
    }
    if (hints.size() >= 2) merge_hints(hints);
    // Runs after merging, so two large clusters merged into one region are dropped as well, unless
    // a failed cluster gave a hint.
    if (hints.size() < 2 && !failed_hint) hints.clear();
    if (!hints.empty()) log().debug("page {}: {} XY hint regions from failed clusters", page, hints.size());
  }
  if (hints.empty() && boxes.size() >= 4 && boxes.size() <= 6) {
    for (const auto& c : cluster_rects(boxes, kTouchTolerance, 4, memo)) {
      if (c.size() > 8) continue;
      const auto cb = gather_boxes_by_index(c, boxes);
      std::vector<float> hs;
      for (const auto& b : cb) hs.push_back(b.height);
      const float med = median_of(hs);
      std::vector<RectBox> low;
      // Leaves out boxes far taller than the rest, such as a frame: heights 10, 11, 12, 12 and 200
      // have the median 12, so the limit is 48 and the last one goes.
      for (const auto& b : cb)
        if (b.height <= med * 4.0f) low.push_back(b);
      if (low.size() < 2) continue;
      auto h = bounds_of(low);
      const float ht = h.top - h.bottom;
      if (!(ht >= 10 && ht <= 300)) continue;
      log().debug("page {}: hint region y={:.1f}..{:.1f} x={:.1f}..{:.1f}", page, h.bottom, h.top, h.left, h.right);
      hints.push_back(std::move(h));
    }
  }
  return hints;
}

}  // namespace folioscan::tables::detect_rects
