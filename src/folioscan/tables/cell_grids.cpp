/*
 * Turns grids of cell items into strings and answers small questions about those strings. Joining
 * a cell's items is left to cell_text, and blankness is judged after trimming Unicode white space,
 * so a cell of spaces counts as empty.
 */
#include "folioscan/tables/cell_grids.h"

#include "base/text/unicode_space.h"
#include "folioscan/tables/cell_text.h"
#include "folioscan/tables/column_table.h"

namespace folioscan::tables {

std::vector<CellRow> cell_texts_by_row(const CellItemGrid& grid) {
  std::vector<CellRow> out;
  out.reserve(grid.size());
  for (const auto& row : grid) {
    CellRow texts;
    texts.reserve(row.size());
    for (const auto& cell : row) texts.push_back(cell_text::join_items_text(cell));
    out.push_back(std::move(texts));
  }
  return out;
}

std::vector<std::pair<std::size_t, std::string>> non_empty_cells(const CellRow& row) {
  std::vector<std::pair<std::size_t, std::string>> out;
  // The original column index is kept, so gaps stay visible: {"a", " ", "b"} gives (0, "a") and
  // (2, "b").
  for (std::size_t i = 0; i < row.size(); ++i)
    if (const auto t = base::text::trim_white_space(row[i]); !t.empty()) out.emplace_back(i, std::string(t));
  return out;
}

std::optional<std::pair<std::size_t, std::string>> trimmed_to_string(std::size_t index, const std::string& text) {
  const auto t = base::text::trim_white_space(text);
  if (t.empty()) return std::nullopt;
  return std::pair{index, std::string(t)};
}

std::size_t count_sentence_like_cells_in_rows(std::span<const CellRow> rows) {
  // The running total is passed into each call and replaced by its result.
  std::size_t n = 0;
  for (const auto& row : rows)
    for (const auto& cell : row) n = count_sentence_like_cells(n, cell);
  return n;
}

}  // namespace folioscan::tables
