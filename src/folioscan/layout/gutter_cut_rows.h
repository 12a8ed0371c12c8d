// A running head or foot line whose words the gutter parts, put together
// again as one line across the columns.
#pragma once

#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::layout {

// The top (or foot) rows of two neighbouring columns that are one line cut
// at the gutter: on one row, set apart from the text below (above) them,
// the pieces nearly meeting where the columns' lines leave the gutter's
// white (a running head or a foot line whose words the gutter happens to
// part). They are taken out of the columns as one line across them.
void take_rows_cut_at_the_gutter(std::vector<std::vector<TextLine>>& col_lines, std::vector<TextLine>& spanning,
                                 bool rtl_page);

}  // namespace folioscan::layout
