/*
 * Assembles a finished table from a detector's parts, and reads back from built tables the items
 * they claim and their longest cell.
 */
#include "folioscan/tables/detected_table.h"

#include <algorithm>

#include "folioscan/tables/detect_heuristic/contents_classification.h"

namespace folioscan::tables {

common::DetectedTable new_detected_table(std::vector<float> columns, std::vector<float> rows, CellGrid cells,
                                 std::vector<std::size_t> item_indices) {
  common::DetectedTable t;
  t.columns = std::move(columns);
  t.rows = std::move(rows);
  t.cells = std::move(cells);
  t.item_indices = std::move(item_indices);
  // Reads t.cells because the parameter has already been moved from.
  t.is_contents_table = detect_heuristic::is_contents_table(t.cells);
  return t;
}

void claimed_item_set(const std::vector<common::DetectedTable>& tables, std::unordered_set<std::size_t>& set) {
  for (const auto& t : tables) set.insert(t.item_indices.begin(), t.item_indices.end());
}

std::optional<std::size_t> max_cell_text_len(const CellGrid& cells) {
  std::optional<std::size_t> best;
  // The first cell sets `best`, so a grid of empty strings gives 0, while one whose rows are all
  // empty gives none.
  for (const auto& row : cells)
    for (const auto& c : row) best = std::max(best.value_or(0), c.size());
  return best;
}

}  // namespace folioscan::tables
