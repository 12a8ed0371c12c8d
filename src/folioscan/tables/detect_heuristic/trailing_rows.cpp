// Running text under a borderless table: a paragraph line that split into two
// items at a wide space has two clusters like a table row, so the region
// finder can carry the paragraph under a table into its region.
#include "base/text/unicode_space.h"
#include "folioscan/tables/detect_heuristic/cell_collections.h"
#include "folioscan/tables/detect_heuristic/heuristic_tables.h"

namespace folioscan::tables::detect_heuristic {
namespace {

// An item reaching over this many column positions besides its own is no cell.
constexpr std::size_t kSpannedColumns = 2;
// A row with this many figures is a table row whatever else it holds.
constexpr std::size_t kTableRowFigures = 2;

bool is_prose_row(const std::vector<std::vector<IndexedItem>>& row, const std::vector<float>& columns) {
  std::size_t figures = 0;
  bool spans = false;
  for (std::size_t c = 0; c < row.size(); ++c) {
    for (const auto& [index, item] : row[c]) {
      (void)index;
      if (is_numeric_cell_text(item->text)) ++figures;
      std::size_t crossed = 0;
      for (std::size_t k = 0; k < columns.size(); ++k)
        if (k != c && item->x < columns[k] && columns[k] < item->x + item->width) ++crossed;
      spans = spans || crossed >= kSpannedColumns;
    }
  }
  return spans && figures < kTableRowFigures;
}

}  // namespace

std::size_t trailing_prose_rows(const ItemGrid& grid, const std::vector<float>& columns) {
  std::size_t n = 0;
  while (n + 1 < grid.size() && is_prose_row(grid[grid.size() - 1 - n], columns)) ++n;
  return n;
}

}  // namespace folioscan::tables::detect_heuristic
