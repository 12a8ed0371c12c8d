// Grids ruled inside only (`l|c|c|r` with \hline, a browser table with
// borders between cells): the outer columns lie beyond the outermost
// vertical rules, out to where the horizontal rules end, and the outer rows
// beyond the outermost horizontal rules, out to where the vertical ones end.
#pragma once

#include <vector>

#include "folioscan/tables/detect_lines/detect_lines.h"

namespace folioscan::tables::detect_lines {

// Widens `col_edges` and `row_edges` (ascending, merged) of the grid of
// `horizontal` and `vertical` rules to the rules' ends: an edge is added as
// far as all (two or more) horizontal rules that cross the whole grid reach
// past its outer column edge, and as far as the vertical ones reach past its
// outer row edge, each within a bound (a rule of hostile extent widens
// nothing). Returns whether an edge was added.
bool widen_to_rule_ends(std::vector<float>& col_edges, std::vector<float>& row_edges,
                        const std::vector<RuleLine>& horizontal, const std::vector<RuleLine>& vertical);

}  // namespace folioscan::tables::detect_lines
