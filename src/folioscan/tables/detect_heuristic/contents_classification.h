// Whether a table's cells read as a table of contents, an index or a list of
// sections with page numbers. Every detector's table carries the answer; the
// borderless detector also uses it to relax its validations.
#pragma once

#include "folioscan/tables/detected_table.h"

namespace folioscan::tables::detect_heuristic {

// Numbered rows with dot leaders, inline leaders, numbered sections over page
// numbers, or short lists of titles whose page values rise. Rows may be
// shorter than the first; a missing cell reads as empty.
bool is_contents_table(const CellGrid& grid);

// Cells such as "Scope ... 4" (a title, spaced dots, a page) in at least a
// quarter of the non-empty cells of a grid with more than three of them.
bool is_inline_leader_index(const CellGrid& grid);

// Whether the cells show dot leaders: a cell of dots alone, a text run out
// with a leader of three dots or more, or inline leaders. A ruled grid of
// labels and rising numbers reads as contents only with them.
bool has_leader_cells(const CellGrid& grid);

}  // namespace folioscan::tables::detect_heuristic
