// Collections, counts and text tests over the cell texts of a candidate
// borderless table: filled and blank cells, first-column texts, numeric
// cells. A cell is empty when its text has no bytes and blank when nothing is
// left after trimming white space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/tables/detected_table.h"

namespace folioscan::tables::detect_heuristic {

// Trimmed texts of the cells that are not blank, row after row.
std::vector<std::string_view> nonempty_trimmed_cell_texts(const CellGrid& rows);
// The non-blank cells (untrimmed) of the rows after the first `skip` rows.
std::vector<std::string_view> nonempty_trimmed_cells_after(const CellGrid& rows, std::size_t skip);
// The trimmed first cell of each row whose first cell is not blank.
std::vector<std::string_view> first_cell_texts(const CellGrid& rows);
std::vector<const std::string*> nonempty_cell_refs(const CellGrid& rows);
std::vector<const std::string*> nonblank_string_refs(const std::vector<std::string>& row);
std::size_t count_nonempty_cells(const CellGrid& rows, std::size_t start);
std::vector<std::size_t> row_nonempty_cell_counts(const CellGrid& rows);
// At least 60% of the trimmed text's characters are digits or , . - + % € $ £ ¥ ( ).
bool is_numeric_cell(std::string_view cell);
std::size_t count_numeric_cells(const CellGrid& rows, std::size_t start);
// Trimmed, not empty, only digits and , . - + with at least one digit.
bool is_numeric_cell_text(std::string_view text);
// Every text is one or two ASCII digits (true for none); callers leave the
// empty cells out.
bool all_short_digit_cells(const std::vector<const std::string*>& texts);

}  // namespace folioscan::tables::detect_heuristic
