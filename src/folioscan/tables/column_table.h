// Tables laid out by text alignment alone into four or more columns: the
// layout's column ranges, refined from a header row, with every item put in a
// cell by range and row, rows holding only a footnote marker folded into their
// neighbour, and the grid kept only when it is filled and shaped like a table
// rather than prose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/layout/text_line.h"
#include "folioscan/tables/detected_table.h"

namespace folioscan::tables {

using ColumnRange = std::pair<float, float>;

// The row tolerance of the column-based detector.
inline constexpr float kColumnRowTolerance = 5.0f;
// Row counts outside this range are no such table.
inline constexpr std::size_t kMinColumnTableRows = 3;
inline constexpr std::size_t kMaxColumnTableRows = 40;
inline constexpr std::size_t kMinColumnTableColumns = 4;

struct ColumnLines {
  std::vector<std::vector<layout::TextLine>> per_column;
  std::vector<float> row_positions;  // descending
};

// The table of the page's items (only those whose page is `page`); item
// indices refer to `items`.
std::optional<common::DetectedTable> detect_column_table(const std::vector<common::TextItem>& items, std::uint32_t page);

// Each page item not excluded and not reaching into two ranges goes to the
// range it overlaps most (the first on a tie or with no overlap); the ranges'
// lines, and one row position per line y not within `tolerance` of one taken.
ColumnLines group_column_lines(const std::vector<ColumnRange>& ranges, const std::vector<common::TextItem>& items,
                               std::uint32_t page, float tolerance, const std::unordered_set<std::size_t>& excluded);

// The page items turned a quarter that stand across two or more rows (their
// own row not counted): labels written along the rows. `rows` is descending.
std::unordered_set<std::size_t> rotated_row_spanners(const std::vector<common::TextItem>& items, std::uint32_t page,
                                                     const std::vector<float>& rows, float tolerance);

// Drops, in place, each value closer than `tolerance` to the last value kept.
void dedup_f32_within(std::vector<float>& values, float tolerance);

// `count` plus one when the trimmed cell is at least 21 bytes and ends in
// . ! ? or : (a sentence rather than a value).
std::size_t count_sentence_like_cells(std::size_t count, const std::string& cell);

}  // namespace folioscan::tables
