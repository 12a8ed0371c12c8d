// The steps of the structure-tree detector that find a cell's items and
// reduce its rows to texts, indices and left edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/tables/detect_struct/struct_table.h"
#include "folioscan/tables/row_routines.h"
#include "folioscan/tables/rtl_cells.h"

namespace folioscan::tables::detect_struct {

// Marked-content id -> indices of the page's items that carry it, in item order.
using McidIndex = std::unordered_map<std::int64_t, std::vector<std::size_t>>;

struct MatchedCell {
  std::string text;
  std::vector<std::size_t> item_indices;  // in the order their texts were joined
  std::optional<float> left_x;            // least x of the cell's items (NaN skipped)
  std::optional<float> max_y;             // greatest y of the cell's items (NaN skipped)
};
using MatchedRow = std::vector<MatchedCell>;

McidIndex build_mcid_index(const std::vector<common::TextItem>& items, std::uint32_t page);

// The rows with a cell holding content on `page`, in table order.
std::vector<const StructRow*> rows_on_page(const std::vector<StructRow>& rows, std::uint32_t page);

// The (index, item) pairs a cell reaches on `page`, in the cell's order. A
// reference the cell names twice is taken once: the tree may repeat it, and
// its text must not be printed twice.
std::vector<IndexedItem> cell_entries(const StructCell& cell, const std::vector<common::TextItem>& items,
                                      const McidIndex& index, std::uint32_t page);

// A cell's items are read upper line first, then left to right.
using tables::sort_indexed_items_by_baseline_then_x;

MatchedCell match_cell(const StructCell& cell, const std::vector<common::TextItem>& items, const McidIndex& index,
                       std::uint32_t page);

// The least x of the items a cell reaches on `page` (NaN x skipped); none when
// it reaches none.
std::optional<float> cell_items_min_x(const StructCell& cell, const std::vector<common::TextItem>& items,
                                      const McidIndex& index, std::uint32_t page);

std::vector<std::string> row_cell_texts(const MatchedRow& row);
void row_item_indices(const MatchedRow& row, std::vector<std::size_t>& out);
// The row with the most cells that have a left edge; the later row on a tie.
// `rows` is not empty.
const MatchedRow& row_with_most_matched_cells(const std::vector<MatchedRow>& rows);
std::vector<float> matched_cell_left_xs(const MatchedRow& row);
std::vector<float> matched_cell_left_xs(const std::vector<const MatchedCell*>& cells);
std::vector<float> all_matched_cell_left_xs(const std::vector<MatchedRow>& rows);
// Cells with an item, a non-empty text or a left edge, in order.
std::vector<const MatchedCell*> non_empty_cells(const MatchedRow& row);

}  // namespace folioscan::tables::detect_struct
