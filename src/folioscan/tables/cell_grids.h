// Cell-text grids of the table detectors and the orchestration's small cell
// routines: a grid of cell items turned into cell strings, the filled cells of
// a row, trimmed copies and the count of sentence-like cells.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::tables {

using CellItems = std::vector<const common::TextItem*>;
using CellItemGrid = std::vector<std::vector<CellItems>>;
using CellRow = std::vector<std::string>;

// Each cell's items joined into its text; the grid keeps its shape (an empty
// cell gives an empty string).
std::vector<CellRow> cell_texts_by_row(const CellItemGrid& grid);

// (column, trimmed text) of each cell that is not blank.
std::vector<std::pair<std::size_t, std::string>> non_empty_cells(const CellRow& row);

// (index, the trimmed text) when something is left after trimming.
std::optional<std::pair<std::size_t, std::string>> trimmed_to_string(std::size_t index, const std::string& text);

// The cells of the rows that read as sentences (`count_sentence_like_cells`).
std::size_t count_sentence_like_cells_in_rows(std::span<const CellRow> rows);

}  // namespace folioscan::tables
