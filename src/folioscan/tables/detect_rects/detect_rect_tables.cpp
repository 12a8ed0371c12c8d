// The rectangle detector's pipeline: input preparation, size filters,
// clustering, the hypotheses tried per cluster and the page-level fallbacks.
#include <algorithm>
#include <cmath>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/tables/detect_rects/detect_rects_internal.h"

namespace folioscan::tables::detect_rects {
namespace {

// Turns the filled rectangles of one page into tables, or into hint regions when no table is
// found. The rectangles are thinned to plausible boxes, touching boxes are grouped into clusters,
// and each cluster runs through a chain of table hypotheses in which the first success wins.
// Clusters that fail are remembered, and later stages pool clusters, retry the failed ones or read
// the whole page as stripes, depending on what was found before. Clusters hold indices into the
// filtered box list, so that list must not change while they are in use.
constexpr std::size_t kMinFilterBoxes = 6;
constexpr float kOversizeFactor = 10.0f;
// The containment filter compares boxes pairwise, so its cost grows with the square of the count;
// from this many boxes on it is skipped altogether.
constexpr std::size_t kMaxContainedBoxes = 2000;
constexpr float kOriginCorner = 5.0f;
constexpr float kOriginTallFactor = 20.0f;
// A cluster of fewer than twelve boxes cannot give two halves of six, so the split is not even
// tried on it.
constexpr std::size_t kSplitBoxes = 12, kMinHalf = 6;
constexpr float kMinSplitGap = 15.0f;
constexpr std::size_t kChartTableRows = 8;
constexpr std::size_t kMergedClusters = 3, kMergedBoxes = 50, kWideTableColumns = 4;
// A stack of clusters parted from the others by prose holds this many boxes
// to be a table of its own.
constexpr std::size_t kMinStackBoxes = 12;
constexpr std::size_t kFallbackStripes = 15, kFallbackRows = 10;

// Used on what is left of a chart-like cluster after cleaning, hence the stricter demands: the
// boxes must no longer look like a chart, and the table needs at least eight rows.
std::optional<common::DetectedTable> cluster_table_candidate(const std::vector<common::TextItem>& items, std::uint32_t page,
                                                     const std::vector<RectBox>& boxes) {
  if (cluster_is_chart_like(items, boxes, page)) return std::nullopt;
  auto t = grid_table_with_background_retry(items, boxes, page);
  if (!t) t = cell_rect_table(items, boxes, page);
  if (!t || t->rows.size() < kChartTableRows) return std::nullopt;
  return t;
}

// The indices in `clusters` must refer to this same `boxes` list. The table with the most cells
// (columns times rows) wins, so 3 x 10 beats 2 x 12.
std::optional<common::DetectedTable> best_cluster_table(const std::vector<RectCluster>& clusters,
                                                const std::vector<RectBox>& boxes, const std::vector<common::TextItem>& items,
                                                std::uint32_t page) {
  std::optional<common::DetectedTable> best;
  std::uint64_t best_score = 0;
  for (const auto& c : clusters) {
    auto t = cluster_table_candidate(items, page, gather_boxes_by_index(c, boxes));
    if (!t) continue;
    // Taken before the move below, which may leave `t` without its rows and columns.
    const std::uint64_t score = static_cast<std::uint64_t>(t->columns.size()) * t->rows.size();
    // On equal scores the later cluster replaces the earlier one.
    if (!best || score >= best_score) best = std::move(t), best_score = score;
  }
  return best;
}

// Two side-by-side groups separated by a clear vertical gap; none when the
// cluster does not split.
std::optional<std::pair<std::vector<RectBox>, std::vector<RectBox>>> x_gap_split(const std::vector<RectBox>& boxes,
                                                                                  std::uint32_t page) {
  std::vector<std::pair<float, float>> spans;
  for (const auto& b : boxes) spans.emplace_back(b.x, b.x + b.width);
  common::stable_sort(spans, [](const auto& a, const auto& b) { return common::total_less(a.first, b.first); });
  // Overlapping spans, and spans at most 1 unit apart, fuse into one. Because the spans are sorted
  // by left edge, comparing with the last fused span is enough. For example 10–60, 60.5–110 and
  // 130–180 become 10–110 and 130–180, which leaves a gap of 20 and a split at x = 120.
  std::vector<std::pair<float, float>> merged;
  for (const auto& s : spans) {
    if (!merged.empty() && s.first <= merged.back().second + 1.0f)
      merged.back().second = std::max(merged.back().second, s.second);
    else
      merged.push_back(s);
  }
  if (merged.size() < 2) return std::nullopt;
  float best_gap = -std::numeric_limits<float>::infinity(), split = 0;
  for (std::size_t i = 0; i + 1 < merged.size(); ++i) {
    const float gap = merged[i + 1].first - merged[i].second;
    // The strict comparison keeps the leftmost of equally wide gaps.
    if (gap > best_gap) best_gap = gap, split = (merged[i].second + merged[i + 1].first) * 0.5f;
  }
  if (!(best_gap >= kMinSplitGap)) return std::nullopt;
  std::pair<std::vector<RectBox>, std::vector<RectBox>> halves;
  // No box crosses the gap, so testing the centre puts each box wholly on its own side.
  for (const auto& b : boxes) (b.x + b.width * 0.5f < split ? halves.first : halves.second).push_back(b);
  if (halves.first.size() < kMinHalf || halves.second.size() < kMinHalf) return std::nullopt;
  log().debug("page {}: splitting cluster of {} rects into {} + {} at x-gap", page, boxes.size(), halves.first.size(),
              halves.second.size());
  return halves;
}

// `clusters` and `replacing` only feed the log line; the result depends on the pooled boxes and
// the text.
std::optional<common::DetectedTable> merged_cluster_table(const std::vector<RectBox>& pooled, std::size_t clusters,
                                                  bool replacing, const std::vector<common::TextItem>& items,
                                                  std::uint32_t page) {
  log().debug("page {}: trying merged-cluster fallback ({} clusters, {} rects{})", page, clusters, pooled.size(),
              replacing ? ", replacing narrow tables" : "");
  auto shaped = stripe_text_grid(items, page, pooled, 6.0f, "merged-cluster");
  if (!shaped) return std::nullopt;
  // The names bind by position to the fields of StripeTextGrid: `edges` are the row edges,
  // `bounds` the column edges. Both have the same type, so reordering those fields would swap them
  // here without a compile error.
  auto& [edges, bounds, grid, rows, m, nonempty_rows, ratio] = *shaped;
  // Done before the checks below, so that they judge the cells as they will be returned.
  place_spanning_box_texts(grid.cells, bounds, edges, pooled);
  const std::size_t longest = max_cell_text_len(grid.cells).value_or(0);
  // Very long text in a grid of at most three filled rows points to a background behind running
  // text; with four or more filled rows the length alone does not reject.
  if (nonempty_rows <= 3 && longest > 500) {
    log().debug("  merged-cluster rejected: max cell length {} > 500 ({} rows, layout background)", longest,
                nonempty_rows);
    return std::nullopt;
  }
  if (has_dominant_prose_cell(grid.cells)) {
    log().debug("  merged-cluster rejected: dominant prose cell (chart/figure region over body text)");
    return std::nullopt;
  }
  // Every column needs text in at least one row; a row too short to reach column `c` counts as
  // empty there.
  for (std::size_t c = 0; c < m; ++c)
    if (std::none_of(grid.cells.begin(), grid.cells.end(),
                     [&](const auto& row) { return c < row.size() && !is_empty_text(row[c]); })) {
      log().debug("  merged-cluster rejected: column {} is empty", c);
      return std::nullopt;
    }
  log().debug("  merged-cluster table accepted: {}x{}, {:.0f}% density", rows, m, ratio * 100.0f);
  return new_detected_table(midpoints(bounds), midpoints(edges), std::move(grid.cells), std::move(grid.item_indices));
}

// Boxes of the page after the size filters.
std::vector<RectBox> filtered_boxes(const std::vector<common::PageRect>& rects, std::uint32_t page) {
  std::vector<RectBox> boxes;
  std::size_t raw = 0;
  for (const auto& r : rects) {
    if (r.page != page) continue;
    ++raw;
    if (auto b = box_from_rect(r)) boxes.push_back(*b);
  }
  // This runs before the median is taken, so that page backgrounds do not influence the width
  // limit.
  if (auto kept = remove_page_background_rects(boxes, true); kept.size() < boxes.size()) {
    log().debug("page {}: removed {} overwhelming page-background rects", page, boxes.size() - kept.size());
    boxes = std::move(kept);
  }
  // Decided once, before the width filter: the containment filter still runs if that filter leaves
  // fewer than six boxes. It also guarantees that `median_of` gets a non-empty list.
  const bool enough = boxes.size() >= kMinFilterBoxes;
  if (enough) {
    std::vector<float> widths;
    for (const auto& b : boxes) widths.push_back(b.width);
    // With a median width of 40 the threshold is 400: a box 400 wide stays, a wider one goes.
    const float median = median_of(widths), threshold = median * kOversizeFactor;
    std::vector<RectBox> kept;
    for (const auto& b : boxes)
      if (b.width <= threshold) kept.push_back(b);
    if (kept.size() < boxes.size())
      log().debug("page {}: removed {} oversized rects (median_w={:.0f}, threshold={:.0f})", page,
                  boxes.size() - kept.size(), median, threshold);
    boxes = std::move(kept);
  }
  if (enough && boxes.size() < kMaxContainedBoxes) {
    // Each box is tested against the full list, not against the survivors, so the result does not
    // depend on order, and a box inside a box that is itself dropped goes too.
    const std::vector<RectBox> ref = boxes;
    std::vector<RectBox> kept;
    for (const auto& s : ref) {
      // Containment allows 2 units of slack per side. The container must have more than 1.2 times
      // the area, so a box never removes itself and exact duplicates both stay. It must also be
      // less than four times as tall: a 100 x 20 box goes inside a 100 x 30 one but stays inside a
      // 100 x 80 one, which may be a frame around several rows. Containers starting in the origin
      // corner do not count.
      const bool contained = std::any_of(ref.begin(), ref.end(), [&](const RectBox& q) {
        return s.x + 2 >= q.x && s.y + 2 >= q.y && s.x + s.width - 2 <= q.x + q.width &&
               s.y + s.height - 2 <= q.y + q.height && !(q.x < kOriginCorner && q.y < kOriginCorner) &&
               s.height * 4 > q.height && s.width * s.height * 1.2f < q.width * q.height;
      });
      if (!contained) kept.push_back(s);
    }
    if (kept.size() < boxes.size()) log().debug("page {}: removed {} contained sub-rects", page, boxes.size() - kept.size());
    boxes = std::move(kept);
  }
  log().debug("page {}: {} rects after size filter (from {} raw)", page, boxes.size(), raw);
  return boxes;
}

// `handled` collects the chart-like clusters, whether or not they gave a table, and `failed` the
// boxes of the others that gave none. Item indices in the result refer to the `items` passed in
// here.
RectTableResult detect_in_working_copy(const std::vector<common::TextItem>& items, const std::vector<common::PageRect>& rects,
                                       std::uint32_t page, RectClusterings* memo) {
  const auto boxes = filtered_boxes(rects, page);
  std::vector<RectCluster> clusters;
  std::vector<std::size_t> handled;
  std::vector<std::vector<RectBox>> failed;
  std::vector<common::DetectedTable> tables;
  if (boxes.size() >= kMinFilterBoxes) {
    std::vector<float> heights;
    for (const auto& b : boxes) heights.push_back(b.height);
    const float limit = median_of(heights) * kOriginTallFactor;
    // Positions in `boxes` of those that take part in clustering. A tall box at the origin could
    // touch unrelated groups and join them into one cluster; it is left out here but stays in
    // `boxes` for the page-level steps.
    std::vector<std::size_t> lookup;
    for (std::size_t i = 0; i < boxes.size(); ++i)
      if (!(boxes[i].x < kOriginCorner && boxes[i].y < kOriginCorner && boxes[i].height > limit)) lookup.push_back(i);
    if (lookup.size() < boxes.size())
      log().debug("page {}: {} origin-anchored page-bg rects excluded from clustering", page,
                  boxes.size() - lookup.size());
    for (auto& c : cluster_rects(gather_boxes_by_index(lookup, boxes), kTouchTolerance, kMinClusterSize, memo)) {
      // Clustering numbers the boxes of the gathered list, so its indices are translated back to
      // `boxes`. With `lookup` = {0, 2, 3}, index 1 becomes 2.
      for (auto& i : c) i = lookup[i];
      clusters.push_back(std::move(c));
    }
    log().debug("page {}: {} clusters with >= 6 rects", page, clusters.size());
  }
  for (std::size_t k = 0; k < clusters.size(); ++k) {
    const auto cb = gather_boxes_by_index(clusters[k], boxes);
    // Asked before any table hypothesis, because the bars of a chart can pass for cells.
    if (cluster_is_chart_like(items, cb, page)) {
      const auto cleaned = remove_page_background_rects(cb, false);
      std::optional<common::DetectedTable> t;
      // A second attempt is made only if the removal dropped something. The remaining boxes are
      // clustered afresh, since the dropped background may have been what held them together.
      if (cleaned.size() < cb.size())
        t = best_cluster_table(cluster_rects(cleaned, kTouchTolerance, kMinClusterSize, memo), cleaned, items, page);
      if (t) {
        log().debug("page {}: chart-like cluster normalized from {} to {} rects; accepted {}x{} table hypothesis", page,
                    cb.size(), cleaned.size(), t->rows.size(), t->columns.size());
        tables.push_back(std::move(*t));
      } else {
        log().debug("page {}: skipping chart-bar cluster ({} rects)", page, cb.size());
      }
      handled.push_back(k);
      continue;
    }
    // The hypotheses are tried in a fixed order: grid, row stripes, stacked boxes. The first table
    // ends the work on this cluster, so changing the order can change the result.
    if (auto t = grid_table_with_background_retry(items, cb, page)) {
      tables.push_back(std::move(*t));
      continue;
    }
    if (auto t = detect_row_stripe_table(items, cb, page)) {
      tables.push_back(std::move(*t));
      continue;
    }
    if (auto t = stacked_box_table(items, cb, page)) {
      tables.push_back(std::move(*t));
      continue;
    }
    // Each half may give its own table, and one success is enough to keep the cluster off the
    // failed list.
    bool split_found = false;
    if (cb.size() >= kSplitBoxes)
      if (auto halves = x_gap_split(cb, page))
        for (const auto* half : {&halves->first, &halves->second}) {
          auto t = grid_table_with_background_retry(items, *half, page);
          if (!t) t = detect_row_stripe_table(items, *half, page);
          if (t) tables.push_back(std::move(*t)), split_found = true;
        }
    if (!split_found) failed.push_back(cb);
  }
  // One table of four or more columns is taken as a sign that the clusters were read properly, and
  // it rules out the pooling below.
  const bool wide = std::any_of(tables.begin(), tables.end(),
                                [](const common::DetectedTable& t) { return t.columns.size() >= kWideTableColumns; });
  if (!wide) {
    std::vector<std::vector<RectBox>> candidates;
    std::size_t pooled = 0;
    for (std::size_t k = 0; k < clusters.size(); ++k) {
      // Chart-like clusters stay out of the pool; clusters that already gave a narrow table take
      // part again.
      if (std::find(handled.begin(), handled.end(), k) != handled.end()) continue;
      candidates.push_back(gather_boxes_by_index(clusters[k], boxes));
      pooled += candidates.back().size();
    }
    // Each stack of clusters between paragraphs is one table.
    if (candidates.size() >= kMergedClusters && pooled >= kMergedBoxes) {
      const auto stacks = prose_separated_stacks(candidates, items, page);
      std::vector<common::DetectedTable> merged;
      // A single stack is tried whatever its size; the minimum size applies only where prose has
      // parted the pool into several.
      for (const auto& stack : stacks)
        if (stacks.size() == 1 || stack.size() >= kMinStackBoxes)
          if (auto t = merged_cluster_table(stack, candidates.size(), !tables.empty(), items, page))
            merged.push_back(std::move(*t));
      // The merged tables replace those found so far rather than joining them, since they were
      // built from the same clusters and would repeat their content. If no stack gives a table,
      // the earlier ones stay.
      if (!merged.empty()) tables = std::move(merged);
    }
  }
  // Cell by cell is the last reading of single clusters, and one table from any earlier step rules
  // it out.
  if (tables.empty()) {
    log().debug("page {}: cell-rect fallback: {} failed clusters", page, failed.size());
    for (const auto& f : failed)
      if (f.size() >= kMinFilterBoxes)
        if (auto t = cell_rect_table(items, f, page)) tables.push_back(std::move(*t));
  }
  // With no cluster at all, the page may still have stripes that do not touch. The evidence is
  // weaker, so at least 15 boxes and 10 rows are required; a nine-row result is dropped.
  if (tables.empty() && clusters.empty()) {
    const auto all = remove_page_background_rects(boxes, false);
    if (all.size() >= kFallbackStripes)
      if (auto t = detect_row_stripe_table(items, all, page)) {
        if (t->rows.size() < kFallbackRows) {
          log().debug("page {}: row-stripe fallback rejected: only {} rows", page, t->rows.size());
        } else {
          log().debug("page {}: row-stripe fallback succeeded ({} rects, {} rows)", page, all.size(), t->rows.size());
          tables.push_back(std::move(*t));
        }
      }
  }
  RectTableResult result;
  if (!tables.empty()) {
    result.tables = std::move(tables);
  } else {
    // Gets the failed clusters as well as all filtered boxes, including those left out of
    // clustering.
    result.hints = hint_regions(boxes, failed, items, page, memo);
  }
  return result;
}

}  // namespace

RectTableResult detect_rect_tables(const std::vector<common::TextItem>& items, const std::vector<common::PageRect>& rects,
                                   std::uint32_t page, RectClusterings* memo) {
  // The steps work on a copy without image placeholders; the positions they
  // record are mapped back to `items` so that callers can use them directly.
  std::vector<common::TextItem> working;
  // `origin[k]` is the position in `items` of `working[k]`. For text, image, text it is {0, 2}, so
  // a recorded index 1 becomes 2 on return.
  std::vector<std::size_t> origin;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].kind != common::TextItemKind::Image) {
      working.push_back(items[i]);
      origin.push_back(i);
    }
  auto result = detect_in_working_copy(working, rects, page, memo);
  // Only tables need this step, as hint regions carry no item indices.
  for (auto& t : result.tables)
    for (auto& i : t.item_indices) i = origin[i];
  return result;
}

}  // namespace folioscan::tables::detect_rects
