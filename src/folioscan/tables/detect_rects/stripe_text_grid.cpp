// The first steps two rectangle hypotheses share: a stack of boxes gives the row edges,
// the text over it gives the columns, and the grid must hold text in two rows and in
// enough of its cells. Each caller adds its own tests after these.
#include <algorithm>

#include "folioscan/tables/detect_rects/detect_rects_internal.h"

namespace folioscan::tables::detect_rects {
namespace {

// Four edges bound three rows.
constexpr std::size_t kMinRowEdges = 4;
constexpr std::size_t kMinColumns = 2;
constexpr std::size_t kMinNonemptyRows = 2;
constexpr float kMinStripeContent = 0.40f;

}  // namespace

std::optional<StripeTextGrid> stripe_text_grid(const std::vector<common::TextItem>& items, std::uint32_t page,
                                               const std::vector<RectBox>& boxes, float edge_tolerance,
                                               std::string_view label) {
  std::vector<float> ys;
  // The caller must pass at least one box, as the first is read to start the extent.
  float left = boxes[0].x, right = boxes[0].x + boxes[0].width;
  for (const auto& b : boxes) {
    // Both the lower and the upper edge of each box go in, so unfilled rows between stripes become
    // rows too. Boxes at 100 to 120, 140 to 160 and 180 to 200 give six edges and five rows; where
    // stripes touch, the merge joins their common edge.
    ys.push_back(b.y), ys.push_back(b.y + b.height);
    left = std::min(left, b.x), right = std::max(right, b.x + b.width);
  }
  StripeTextGrid out;
  out.row_edges = merge_close_edges(std::move(ys), edge_tolerance);
  if (out.row_edges.size() < kMinRowEdges) {
    log().debug("  {} rejected: only {} y-edges", label, out.row_edges.size());
    return std::nullopt;
  }
  // From here on the edges run from the top down, so front is the top of the region and back its
  // bottom.
  std::reverse(out.row_edges.begin(), out.row_edges.end());
  const auto region =
      collect_items_in_stripe_region(items, page, out.row_edges.back(), out.row_edges.front(), left, right);
  if (region.empty()) return std::nullopt;
  const auto anchors = text_column_positions(region);
  if (anchors.size() < kMinColumns) {
    log().debug("  {} rejected: only {} columns from text clustering", label, anchors.size());
    return std::nullopt;
  }
  out.column_edges = text_column_edges(region, anchors);
  // The split is adopted only when it adds edges. It has to come before the row count and the grid
  // assignment, which both use the final edges.
  if (auto split = split_figure_line_rows(items, out.column_edges, out.row_edges, page);
      split.edges.size() > out.row_edges.size()) {
    log().debug("  {} rows split from {} to {} at lines of a label and figures", label, out.row_edges.size() - 1,
                split.edges.size() - 1);
    out.row_edges = std::move(split.edges);
  }
  out.rows = out.row_edges.size() - 1, out.columns = anchors.size();
  log().debug("  {} grid: {}x{} ({} col edges, {} row edges)", label, out.rows, out.columns, out.columns + 1,
              out.row_edges.size());
  out.grid = assign_items_to_grid(items, out.column_edges, out.row_edges, page);
  if (out.grid.item_indices.empty()) {
    log().debug("  {} rejected: no items assigned", label);
    return std::nullopt;
  }
  out.nonempty_rows = count_nonempty_rows(out.grid.cells);
  // Text in a single row gives no evidence of a table, however full that row is.
  if (out.nonempty_rows < kMinNonemptyRows) {
    log().debug("  {} rejected: only {} non-empty rows", label, out.nonempty_rows);
    return std::nullopt;
  }
  // The share is taken over the rows after splitting, so added rows that stay empty lower it. In a
  // grid of 5 x 3, five filled cells give 0.33 and fail, seven give 0.47 and pass.
  out.content = static_cast<float>(count_nonempty_grid_cells(out.grid.cells)) /
                static_cast<float>(out.rows * out.columns);
  if (out.content < kMinStripeContent) {
    log().debug("  {} rejected: content ratio {:.2f} < 0.40", label, out.content);
    return std::nullopt;
  }
  return out;
}

}  // namespace folioscan::tables::detect_rects
