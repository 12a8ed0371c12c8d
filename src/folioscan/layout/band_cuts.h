// Where a page's columns are cut into bands read one after the other: at a
// line across the gutter (a caption, a heading) or a white band across the
// columns (around a table or figure across the page).
#pragma once

#include <optional>
#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::layout {

// A line across the gutter with text of every column above and below it,
// each column's nearest line at least kBandWhiteLeadings away: a caption or
// a heading across the page between two runs of columns. None when there
// is no such line.
std::optional<float> band_cut(const std::vector<std::vector<TextLine>>& col_lines, const std::vector<TextLine>& spanning);

}  // namespace folioscan::layout
