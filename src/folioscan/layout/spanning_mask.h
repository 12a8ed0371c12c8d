// The items of lines that run across the columns (a title, an abstract, a
// caption across the page), found before the items are dealt to columns.
#pragma once

#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::layout {

// For each item, whether it belongs to a row of items wider than the widest
// column none of whose gaps is a gutter's white.
std::vector<bool> spanning_mask(const std::vector<common::TextItem>& items, const std::vector<ColumnSpan>& columns);

}  // namespace folioscan::layout
