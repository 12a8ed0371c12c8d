// Lines of one column: the items of a column (or of any part of a page read
// as one column) grouped into visual lines in reading order.
#pragma once

#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::layout {

// Every item ends in exactly one line; lines keep the order they were started
// in and each line's items are in reading order.
std::vector<TextLine> group_single_column(std::vector<common::TextItem> items, float word_gap_ratio, bool rtl_page);

}  // namespace folioscan::layout
