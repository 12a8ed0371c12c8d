// The lines of columns read row by row across the columns (a table).
#pragma once

#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::layout {

// All lines by height, left to right on a row; lines on one row become one
// line, its items in reading order.
std::vector<TextLine> tabular_order(std::vector<std::vector<TextLine>> col_lines, std::vector<TextLine> spanning,
                                    bool rtl_page);

}  // namespace folioscan::layout
