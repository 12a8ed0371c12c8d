// Multi-column layout: the items of a page or band with two or more columns
// dealt to their columns, with the lines that run across columns kept apart,
// and the lines ordered column after column (newspaper) or row by row
// across the columns (tabular).
#pragma once

#include <cstdint>
#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::layout {

// `columns` holds at least two spans, left to right. `force_newspaper`
// declares them reading columns. On an `rtl_page` newspaper order reads the
// columns from the right.
std::vector<TextLine> group_multi_column(std::vector<common::TextItem> items, const std::vector<ColumnSpan>& columns,
                                         float word_gap_ratio, std::uint32_t page, bool force_newspaper,
                                         bool rtl_page);

}  // namespace folioscan::layout
