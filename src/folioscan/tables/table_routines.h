// Small counts and tests of the table stages over cell texts and items: the
// trimmed lengths of a table's cells, the row and rising-pair counts of
// heuristic detection, and the band and first-column tests of the detector
// that works from ruling lines.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::tables {

using CellRows = std::vector<std::vector<std::string>>;

// Bytes of each cell text trimmed of white space, row by row, for the cells
// that are not blank.
std::vector<std::size_t> cell_text_lengths(const CellRows& rows);

}  // namespace folioscan::tables

namespace folioscan::tables::detect_heuristic {

// Rows with at least two non-empty cell texts (white space counts as text).
std::size_t count_rows_with_two_cells(const CellRows& rows);
// Windows of `window` (at least 2) consecutive values whose second value is at
// least their first.
std::size_t count_rising_pairs(const std::vector<std::uint32_t>& values, std::size_t window);

}  // namespace folioscan::tables::detect_heuristic

namespace folioscan::tables::detect_lines {

// The captured values of the band test.
struct ItemBand {
  std::uint32_t page = 0;
  float low_y = 0, high_y = 0;  // exclusive bounds
  float reach_x = 0;            // the item's right end reaches it
  float limit_x = 0;            // the item starts at or left of it
};
// A non-blank, non-image item of the band's page inside the band.
bool item_within_band(const ItemBand& band, const common::TextItem& item);
std::vector<float> band_item_ys(const std::vector<common::TextItem>& items, const ItemBand& band);

// Units left of the first column position an item must start at to lie left
// of the table.
inline constexpr float kFirstColumnSlack = 6.0f;
// `columns` holds at least one position (the detector guarantees it).
template <typename Value>
bool item_left_of_first_column(const std::vector<float>& columns,
                               const std::pair<Value, const common::TextItem*>& entry) {
  return columns.front() - kFirstColumnSlack > entry.second->x;
}

}  // namespace folioscan::tables::detect_lines
