// How far up and down a grid of column rules reaches. A column rule may be
// drawn far past its table (a frame run down the page, or a hostile file's
// rule from -FLT_MAX to FLT_MAX); a horizontal rule far from the table's rows
// that such a rule crosses is no row edge of it.
#pragma once

#include <utility>
#include <vector>

#include "folioscan/tables/detect_lines/detect_lines_internal.h"

namespace folioscan::tables::detect_lines {

// The extent (low, high) of the band that at least two of the grid's
// vertical rules cover, or the single rule's extent; NaN ends are left out.
std::pair<float, float> column_rules_span(const std::vector<RuleLine>& vertical);

// Whether a span reaches farther than any page does.
bool span_is_unbounded(std::pair<float, float> span);

// For an unbounded span: the extent of the run of `positions` (ascending)
// holding the most rules, runs parted where the gap exceeds the row pitch
// many times over; the span itself when `positions` is empty.
std::pair<float, float> densest_rule_run(const std::vector<float>& positions, std::pair<float, float> span);

}  // namespace folioscan::tables::detect_lines
