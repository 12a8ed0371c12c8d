// The rules of one grid taken apart where they do not meet: a ruled table
// and the frame of a figure beside or under it draw rules of one run, but
// no rule of the one crosses a rule of the other.
#pragma once

#include <vector>

#include "folioscan/tables/detect_lines/detect_lines_internal.h"

namespace folioscan::tables::detect_lines {

// The connected parts of `grid`: horizontal and vertical rules that cross or
// touch (within a rule's slack) are of one part; a rule that meets none goes
// with the part whose box it lies in, else with the largest. Parts left to
// right in the order of their first rule; the whole grid as one part when
// it is too large to pair its rules (bounded work) or all its rules meet.
std::vector<GridRules> connected_grids(const GridRules& grid);

}  // namespace folioscan::tables::detect_lines
