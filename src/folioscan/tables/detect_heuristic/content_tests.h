// Tests on the cell texts of a candidate borderless table that decide whether
// the text reads like a table at all: a key-value form, rows of wildly
// different fill, cells without data, or cut-up running text. Each is a pure
// function of the text grid; the column count is that of the first row.
#pragma once

#include "folioscan/tables/detected_table.h"

namespace folioscan::tables::detect_heuristic {

// Most rows lead with a key ("Name:", "TOTAL (EUR)") and fill fewer than
// three cells: a form, not a table.
bool is_key_value_layout(const CellGrid& grid);
// Enough rows fill about as many cells as the most common row does.
bool has_consistent_columns(const CellGrid& grid);
// Enough cells below the first row hold data (numbers, dates, codes, units);
// the body-font pass asks for more.
bool has_table_like_content(const CellGrid& grid, bool body_font_pass);
// Hyphenated line ends, mostly empty cells, letter-spaced or long cells: text
// cut into columns rather than a table.
bool is_paragraph_content(const CellGrid& grid);

}  // namespace folioscan::tables::detect_heuristic
