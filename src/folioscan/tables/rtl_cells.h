// Cells whose letters are mostly right to left are read in visual order
// rather than left to right.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::tables {

using IndexedItem = std::pair<std::size_t, const common::TextItem*>;

// More right-to-left letters than other letters (CJK and combining marks
// count for neither), and at least one.
bool items_text_mostly_rtl(const std::vector<IndexedItem>& entries);

}  // namespace folioscan::tables

namespace folioscan::tables {

// Lines from the top (baseline less rise; a new line where it lies more than 2
// from the first entry of the line), each line in logical reading order by
// the bidirectional algorithm.
void sort_indexed_items_visual_order(std::vector<tables::IndexedItem>& entries);

}  // namespace folioscan::tables
