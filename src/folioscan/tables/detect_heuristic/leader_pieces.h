// Dot leaders among a region's items. A typesetter's leader box is shown as
// pieces: runs of three dots or more, and pieces of one or two dots where the
// box breaks. Left as text, the short pieces make columns of dots.
#pragma once

#include <vector>

#include "folioscan/tables/rtl_cells.h"

namespace folioscan::tables::detect_heuristic {

// For each item of `region`, whether it is a leader: a dot leader text (see
// is_dot_leader_text), or a piece of one or two dots in a run of dot pieces
// side by side on its line of which one holds three dots in a row, or one
// of at least three single dots each within a font size of the next. A lone
// "." or a row of ".." cells stays text: a full stop shown apart, or a
// statistical table's signs for values not available.
std::vector<bool> leader_items(const std::vector<IndexedItem>& region);

}  // namespace folioscan::tables::detect_heuristic
