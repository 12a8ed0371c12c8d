// Two columns of prose whose gutter is narrower than the XY-cut's gap but
// clear on row after row (LaTeX's 10 pt column separation at 10 pt type,
// IEEE's 0.2 in): the histogram valley is filled by a title or an abstract
// over both columns, the XY-cut wants 15 points, and the prose test counts
// the words of justified lines as too many items. Rows, not coverage, show
// such a gutter: across a long run of rows one x stays clear while the
// lines on both sides run full to it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "folioscan/layout/column_detection.h"

namespace folioscan::layout {

// Two spans meeting at the centre of a steady gutter in the middle of
// [left, right], or none.
std::optional<std::vector<ColumnSpan>> steady_gutter_columns(const ItemRefs& items, float left, float right,
                                                             std::uint32_t page);

}  // namespace folioscan::layout
