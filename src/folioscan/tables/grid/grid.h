// The skeleton of a borderless table: column positions from clustered item
// starts, row positions from clustered item heights, the tests that place one
// item into one column and one row, and the recovery of a heading line found
// just above a detected table.
//
// Positions are page coordinates (y up): columns come out left to right, rows
// top first. Nothing here keeps state between calls, and nothing fails: empty
// inputs give empty lists or "not found".
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/tables/detected_table.h"
#include "folioscan/tables/rtl_cells.h"
#include "folioscan/tables/table_orderings.h"

namespace folioscan::tables::grid {

// How far a row position may lie from an item's line key and still hold it.
inline constexpr float kRowReach = 15.0f;

// What the merge step knows of one cluster of item starts.
struct ClusterStats {
  std::size_t near_count = 0;  // items of the whole input within the threshold of the centre
  float centre = 0;            // the mean of the cluster's values
  float numeric_share = 0;     // numeric near items / near count, 0 with none near
};

// Column positions, ascending; possibly empty. `body_font_pass` turns away a
// region most of whose items start at one position (running text).
std::vector<float> find_column_boundaries(const std::vector<IndexedItem>& items, bool body_font_pass);

// Row positions, top first; empty for no items. Items whose y is NaN take
// no part.
std::vector<float> row_positions(const std::vector<IndexedItem>& items);

// The row for a line key (the rotated baseline less the rise): the first of
// the nearest positions, within reach or not. Columns are placed by
// `nearest_column` (table_orderings.h).
NearestPosition nearest_row(const std::vector<float>& rows, float key);

// `nearest_row` for many keys against one list: the same answers, found by
// halving when the list runs top first as `row_positions` gives it (no NaN,
// never rising), by the scan otherwise. Placing every item of a region stays
// near-linear instead of items x rows. Keeps a reference to `rows`.
class RowLookup {
 public:
  explicit RowLookup(const std::vector<float>& rows);
  NearestPosition nearest(float key) const;

 private:
  const std::vector<float>& rows_;
  bool descending_ = true;
};

// A cluster of item starts judged against all of `items`.
ClusterStats column_cluster_stats(const std::vector<IndexedItem>& items, float threshold,
                                  const std::vector<float>& cluster);

// Folds small clusters into a neighbouring numeric column (`clusters` are the
// item starts of each cluster, left to right), pass after pass until a pass
// merges nothing; each merge is logged.
void merge_column_clusters(std::vector<std::vector<float>>& clusters, const std::vector<IndexedItem>& items,
                           float threshold);

// Keeps, in order, the positions that at least `min_support` items start
// strictly within `threshold` of.
void keep_supported_column_positions(std::vector<float>& positions, const std::vector<IndexedItem>& items,
                                     float threshold, std::size_t min_support);

// The numeric test of the cluster statistics: a trimmed text of digits and
// , . % + - holding at least one digit.
bool is_numeric_column_text(std::string_view text);

// Adds a heading line that sits just above the table's top row as its new
// first row, when the line spreads over at least two columns. `page_items`
// are the items the table's indices refer to; only items larger than
// `min_font_size` and not struck through are looked at.
void recover_header_row(common::DetectedTable& table, const std::vector<common::TextItem>& page_items,
                        float min_font_size);

}  // namespace folioscan::tables::grid
