// Zebra-striped tables: a stack of wide boxes gives the rows, the left edges
// of the text over them give the columns.
#include <algorithm>
#include <cmath>
#include <optional>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/tables/detect_rects/detect_rects_internal.h"

namespace folioscan::tables::detect_rects {
namespace {

constexpr std::size_t kMinStripes = 3;
constexpr float kMinMedianWidth = 200.0f;
constexpr float kWidthShare = 0.1f;
constexpr float kMinStripeShare = 0.75f;
constexpr float kStripeEdgeTolerance = 6.0f;
constexpr std::size_t kWideLimit = 2000, kNarrowLimit = 500, kStripeLongCellRows = 3;
// Run starts within this much of one another continue a line.
constexpr float kRunGapLow = -4.0f, kRunGapHigh = 2.0f, kRunDy = 2.0f;
constexpr float kMinThreshold = 15.0f, kMaxThreshold = 50.0f, kSingleSpacing = 60.0f;
constexpr std::size_t kMinSupport = 2, kSupportDivisor = 4, kSupportFloor = 3;
// A header line sits above the top stripe within this many row heights;
// its items share a baseline within kHeaderLineSlack and each lies inside
// one column, give or take kHeaderColumnSlack.
constexpr float kHeaderReach = 1.5f, kHeaderLineSlack = 2.0f, kHeaderColumnSlack = 2.0f;

// The column holding the item's whole extent.
std::optional<std::size_t> column_holding(const common::TextItem& it, const std::vector<float>& edges) {
  // Edges ascend from left to right. An item that fits two columns because of the slack goes to
  // the left one, and one wider than its column by more than the slack fits none.
  for (std::size_t c = 0; c + 1 < edges.size(); ++c)
    if (it.x >= edges[c] - kHeaderColumnSlack && it.x + it.width <= edges[c + 1] + kHeaderColumnSlack) return c;
  return std::nullopt;
}

}  // namespace

// Tables striped from their second row on leave the header unfilled: the
// text line right above the top stripe whose items each sit in one of the
// stripes' columns, in at least two and half of them, is the header row.
std::optional<HeaderLine> header_line_above(const std::vector<common::TextItem>& items, std::uint32_t page,
                                            const std::vector<float>& column_edges, const std::vector<float>& row_edges,
                                            const std::vector<std::size_t>& taken) {
  // Three column edges make two columns, the fewest a header may fill, and two row edges make the
  // one row whose height sets the reach.
  if (column_edges.size() < 3 || row_edges.size() < 2) return std::nullopt;
  std::vector<float> heights;
  // Row edges run from the top of the page down with y growing upwards, so each difference is a
  // positive height.
  for (std::size_t i = 0; i + 1 < row_edges.size(); ++i) heights.push_back(row_edges[i] - row_edges[i + 1]);
  // With the top edge at 700 and a median row height of 20, lines with keys above 700 and up to
  // 730 are looked at.
  const float top = row_edges.front(), reach = top + kHeaderReach * median_of(heights);
  std::vector<std::size_t> near;
  // The binary search needs taken in ascending order; detect_row_stripe_table sorts the grid's
  // indices before it calls.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    const float ky = line_key(it);
    // The whole page width: a line reaching past the table belongs to more than it.
    if (it.page == page && common::is_upright(it.rotation) && !is_empty_text(it.text) && ky > top && ky <= reach &&
        !std::binary_search(taken.begin(), taken.end(), i))
      near.push_back(i);
  }
  if (near.empty()) return std::nullopt;
  float lowest = line_key(items[near.front()]);
  // The lowest key marks the line closest to the stripes; of several lines within reach, only that
  // one can be the header.
  for (std::size_t i : near) lowest = std::min(lowest, line_key(items[i]));
  HeaderLine out;
  std::vector<bool> used(column_edges.size() - 1, false);
  std::size_t columns = 0;
  for (std::size_t i : near) {
    // Items of higher lines are passed over without rejecting the header, so a caption further up
    // does no harm.
    if (!(line_key(items[i]) <= lowest + kHeaderLineSlack)) continue;
    const auto c = column_holding(items[i], column_edges);
    if (!c) return std::nullopt;  // a line across the columns is text above the table
    // A column counts once however many items stand in it, so several words over one column cannot
    // pass for a wide header.
    columns += !used[*c];
    used[*c] = true;
    out.item_indices.push_back(i);
    out.key = std::max(out.key, line_key(items[i]));
  }
  const std::size_t cols = column_edges.size() - 1;
  // With five columns two filled ones are too few (4 < 5) and three are enough; with four columns
  // two will do.
  if (columns < 2 || 2 * columns < cols) return std::nullopt;
  std::vector<common::TextItem> line;
  for (std::size_t i : out.item_indices) line.push_back(items[i]);
  // The line is put through the same grid assignment as the body, as a grid of one row. The two
  // edges stand 3 units outside the line's keys: keys from 710 to 711.5 give edges at 714.5 and
  // 707.
  auto grid = assign_items_to_grid(line, column_edges, {out.key + kHeaderLineSlack + 1, lowest - kHeaderLineSlack - 1},
                                   page);
  if (grid.cells.size() != 1) return std::nullopt;
  out.cells = std::move(grid.cells.front());
  return out;
}

// Finds columns from where text runs begin. Starts are sorted and clustered along x with a
// threshold drawn from their own spacing, and the cluster means are then passed on with the
// support they need.
std::vector<float> text_column_positions(const std::vector<ItemEntry>& entries) {
  std::vector<const common::TextItem*> refs;
  refs.reserve(entries.size());
  for (const auto& e : entries) refs.push_back(e.second);
  // Ordered by y and then x, so that neighbours on one baseline stand next to each other, which
  // the test for continued runs relies on. The total order keeps the comparison consistent even
  // for NaN coordinates.
  common::stable_sort(refs, [](const common::TextItem* a, const common::TextItem* b) {
    if (common::total_less(a->y, b->y)) return true;
    if (common::total_less(b->y, a->y)) return false;
    return common::total_less(a->x, b->x);
  });
  std::vector<float> starts;
  for (std::size_t i = 0; i < refs.size(); ++i) {
    bool continues = false;
    if (i > 0) {
      const common::TextItem &p = *refs[i - 1], &c = *refs[i];
      const float gap = c.x - (p.x + p.width);
      // An item that begins where the one before it ends belongs to the same run: after an item
      // ending at 120, one starting at 121 continues it and one starting at 125 opens a new run.
      // Without this, each fragment of a word would count as a column start.
      continues = c.x >= p.x && gap > kRunGapLow && gap < kRunGapHigh && std::fabs(p.y - c.y) <= kRunDy;
    }
    if (!continues) starts.push_back(refs[i]->x);
  }
  common::stable_sort(starts, [](float a, float b) { return common::total_less(a, b); });
  if (starts.empty()) return {};
  // The mean distance between sorted starts. Starts at 50, 50, 200 and 350 give 300 / 3 = 100,
  // which the next step cuts to 50; thirty starts over the same 300 units give about 10, which it
  // raises to 15.
  const float spacing = starts.size() >= 2 ? (starts.back() - starts.front()) / static_cast<float>(starts.size() - 1)
                                           : kSingleSpacing;
  const float threshold = std::min(std::max(spacing, kMinThreshold), kMaxThreshold);
  // A running sum in member order gives the same float as summing the
  // members again for every new value.
  std::vector<float> means;
  float sum = starts.front();
  std::size_t count = 1;
  for (std::size_t i = 1; i < starts.size(); ++i) {
    const float v = starts[i];
    // Each start is measured against the mean of the open cluster, not against its last member.
    // With a threshold of 15, the starts 50, 52 and 70 give a mean of 51 and then a distance of
    // 19, so 70 opens a new cluster.
    if (v - sum / static_cast<float>(count) > threshold) {
      means.push_back(sum / static_cast<float>(count));
      sum = v;
      count = 1;
    } else {
      sum += v;
      ++count;
    }
  }
  // The last cluster is still open when the loop ends. This push also guarantees that means is not
  // empty for the division below.
  means.push_back(sum / static_cast<float>(count));
  const std::size_t q = entries.size() / means.size();
  // Integer division throughout: 60 entries over 3 clusters give q = 20 and a required support of
  // 5, while 30 entries over 3 give q = 10, a quarter of which is 2, below the floor, so
  // kMinSupport applies.
  const std::size_t required = q / kSupportDivisor >= kSupportFloor ? q / kSupportDivisor : kMinSupport;
  return extractor::supported_positions(means, refs, threshold, required);
}

std::optional<common::DetectedTable> detect_row_stripe_table(const std::vector<common::TextItem>& items,
                                                     const std::vector<RectBox>& boxes, std::uint32_t page) {
  const std::size_t n = boxes.size();
  // Also keeps an empty list away from stripe_text_grid, which reads the first box unchecked.
  if (n < kMinStripes) return std::nullopt;
  std::vector<float> widths;
  for (const auto& b : boxes) widths.push_back(b.width);
  const float median = median_of(widths);
  if (!(median > kMinMedianWidth)) return std::nullopt;
  const auto near = static_cast<std::size_t>(std::count_if(
      boxes.begin(), boxes.end(), [&](const RectBox& b) { return std::fabs(b.width - median) <= kWidthShare * median; }));
  // The share must exceed three quarters: three alike boxes out of four are refused, four out of
  // five pass. With a median width of 400, alike means between 360 and 440.
  if (static_cast<float>(near) / static_cast<float>(n) <= kMinStripeShare) return std::nullopt;
  log().debug("  trying row-stripe detection ({} rects)", n);
  auto shaped = stripe_text_grid(items, page, boxes, kStripeEdgeTolerance, "row-stripe");
  if (!shaped) return std::nullopt;
  // These names refer into shaped, so the trimming below changes its edges and grid in place. cols
  // keeps the count from before the trimming.
  auto& [edges, col_edges, grid, rows, cols, nonempty_rows, content] = *shaped;
  const std::size_t longest = max_cell_text_len(grid.cells).value_or(0);
  const std::size_t limit = cols >= 3 ? kWideLimit : kNarrowLimit;
  // Long cells only count against grids with few filled rows, where the boxes may be the
  // background of a page layout; a taller table may hold them.
  if (nonempty_rows <= kStripeLongCellRows && longest > limit) {
    log().debug("  row-stripe rejected: max cell length {} > {} (layout background, {} rows)", longest, limit,
                nonempty_rows);
    return std::nullopt;
  }
  const auto first = first_nonempty_column(grid.cells), last = last_nonempty_column(grid.cells);
  // At least two columns must remain between the outermost filled ones.
  if (!first || !last || *last <= *first) return std::nullopt;
  // Empty columns at the sides are trimmed below, but one between filled columns means the text
  // does not fit the grid.
  for (std::size_t c = *first; c <= *last; ++c)
    if (std::none_of(grid.cells.begin(), grid.cells.end(), [&](const auto& row) { return !is_empty_text(row[c]); })) {
      log().debug("  row-stripe rejected: interior column {} is empty", c);
      return std::nullopt;
    }
  if (*first > 0 || *last < cols - 1) {
    // Columns first to last need the edges first to last + 1, and the end iterator lies one
    // further. With first = 1 and last = 3 the edges 1 to 4 stay, four edges for three columns.
    col_edges = std::vector<float>(col_edges.begin() + static_cast<std::ptrdiff_t>(*first),
                                   col_edges.begin() + static_cast<std::ptrdiff_t>(*last + 2));
    grid.cells = slice_rows_to_columns(grid.cells, *first, *last);
  }
  // The shape tests run after the trimming, so empty side columns do not distort what they see.
  if (is_two_column_continuation_shape(grid.cells)) {
    log().debug("  row-stripe rejected: sparse outline/prose continuation shape");
    return std::nullopt;
  }
  if (has_dominant_prose_cell(grid.cells)) {
    log().debug("  row-stripe rejected: dominant prose cell (chart/figure region over body text)");
    return std::nullopt;
  }
  if (has_prose_fragments(grid.cells)) {
    log().debug("  row-stripe rejected: prose fragments behind stripes");
    return std::nullopt;
  }
  log().debug("  row-stripe table accepted: {}x{}, {:.0f}% density", rows, col_edges.size() - 1, content * 100.0f);
  auto row_positions = midpoints(edges);
  // header_line_above searches these indices by bisection, so they must be sorted before the call.
  std::sort(grid.item_indices.begin(), grid.item_indices.end());
  if (auto header = header_line_above(items, page, col_edges, edges, grid.item_indices)) {
    log().debug("  row-stripe header row taken from the line above the stripes");
    // Cells, row positions and item indices must grow together, or the rows would no longer match
    // their positions. The header takes its line key as position, having no stripe edges to lie
    // midway between.
    grid.cells.insert(grid.cells.begin(), std::move(header->cells));
    row_positions.insert(row_positions.begin(), header->key);
    grid.item_indices.insert(grid.item_indices.end(), header->item_indices.begin(), header->item_indices.end());
    // The header's indices were appended at the end, which broke the ascending order.
    std::sort(grid.item_indices.begin(), grid.item_indices.end());
  }
  return new_detected_table(midpoints(col_edges), std::move(row_positions), std::move(grid.cells),
                            std::move(grid.item_indices));
}

}  // namespace folioscan::tables::detect_rects
