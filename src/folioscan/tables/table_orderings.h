// Orderings, filters and projections that the grid builder and the table
// orchestration run their per-item and per-cell work through, and the grid's
// nearest-position lookup. Each is one computation with its tolerances and its
// treatment of NaN: a filter's comparison with NaN is false, so an item with a
// NaN coordinate is never kept; orderings are stable and finish on NaN.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/layout/text_line.h"

namespace folioscan::tables::grid {

// An item with its position in the list it was taken from.
using Entry = std::pair<std::size_t, const common::TextItem*>;

// One column of the grid's positions: within tolerance, and which.
struct NearestPosition {
  bool found = false;
  std::size_t index = 0;
};

// Top of the page first (y descending); equal y keep their order, and an
// entry whose y is NaN goes last (NaN is no position on the page).
void sort_entries_by_y_desc(std::vector<Entry>& entries);

// The items (with their indices) that may belong to a header above a table's
// top row: not struck through, font size above `min_font_size`, and
// top_y < y <= top_y + band_height.
std::vector<Entry> items_in_header_band(const std::vector<common::TextItem>& items, float min_font_size,
                                        float top_y, float band_height);

// Gaps between neighbouring ascending positions, only those above 0.1.
std::vector<float> position_gaps(const std::vector<float>& ascending);

// Each cluster's mean, summed in single precision from -0; an empty cluster
// is NaN.
std::vector<float> cluster_means(const std::vector<std::vector<float>>& clusters);

// The smallest distance between neighbouring positions, NaN distances
// skipped; +inf for fewer than two positions.
float min_consecutive_gap(const std::vector<float>& positions);

// The column whose position lies nearest `x` (the first of equals). With one
// column it is within when closer than 50; with more, when closer than half
// the smallest spacing clamped to [25, 50]. No columns: not found.
NearestPosition nearest_column(const std::vector<float>& columns, float x);

}  // namespace folioscan::tables::grid

namespace folioscan::tables {

using ItemRefs = std::vector<const common::TextItem*>;

// |y - line_y| < tolerance.
ItemRefs items_near_y(const ItemRefs& items, float line_y, float tolerance);
// left <= x < right.
ItemRefs items_in_x_band(const ItemRefs& items, float left, float right);
std::vector<float> item_xs(const ItemRefs& items);
std::vector<float> band_left_edges(const std::vector<std::pair<float, float>>& bands);
// window[1] - window[0] over each window of `window` (at least 2) values.
std::vector<float> consecutive_gaps(const std::vector<float>& values, std::size_t window = 2);
// The most non-empty cells (raw length: spaces count) in a row, at least
// `initial`.
std::size_t max_nonempty_cells_per_row(const std::vector<std::vector<std::string>>& rows, std::size_t initial);
// The cells whose trimmed text is not empty, row by row (the strings
// themselves, untrimmed).
std::vector<const std::string*> iter_nonempty_trimmed_cells(const std::vector<std::vector<std::string>>& rows);
// Each column group's items grouped into lines, group by group.
std::vector<std::vector<layout::TextLine>> lines_per_column_group(
    const std::vector<std::vector<common::TextItem>>& groups);

}  // namespace folioscan::tables
