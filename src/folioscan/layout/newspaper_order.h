// The lines of columns read one after the other: the band above the
// columns, each column's body top to bottom, what stands below; cut into
// bands at lines and white across the page.
#pragma once

#include <cstddef>
#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::layout {

// `force` reads every line with its column; `prose` keeps the runs cut off
// in a column with it however many columns there are; on an `rtl_page` the
// columns are read from the right. `depth` counts the band cuts made.
std::vector<TextLine> newspaper_order(std::vector<std::vector<TextLine>> col_lines, std::vector<TextLine> spanning,
                                      bool force, bool rtl_page, bool prose, std::size_t depth = 0);

}  // namespace folioscan::layout
