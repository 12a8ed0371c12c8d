// Building and reading the tables every detector returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "folioscan/common/table_record.h"

namespace folioscan::tables {

using CellGrid = std::vector<std::vector<std::string>>;

// Column centres left to right, row centres top first; the contents-list flag
// says whether the cells read as a table of contents.
common::DetectedTable new_detected_table(std::vector<float> columns, std::vector<float> rows, CellGrid cells,
                                 std::vector<std::size_t> item_indices);

// Adds every item index of every table to `set`.
void claimed_item_set(const std::vector<common::DetectedTable>& tables, std::unordered_set<std::size_t>& set);

// The greatest byte length of a cell text; none for a grid without cells.
std::optional<std::size_t> max_cell_text_len(const CellGrid& cells);

}  // namespace folioscan::tables
