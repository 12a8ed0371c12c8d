// The grouping of a page's items into lines by their y and heights, shared by
// run assembly and the scripts pass.
#pragma once

#include <cstddef>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::extractor {

// Rows remembered per line (a line with more still takes matching items).
inline constexpr std::size_t kMaxLineRows = 200;
// Lines examined for one item among those whose y is near it; a page of
// hostile, near-identical baselines then costs a bounded scan per item.
inline constexpr std::size_t kMaxLinesScanned = 256;

// Lines as item positions (ascending), lines in the order their first items
// come; every item is in exactly one line.
std::vector<std::vector<std::size_t>> group_items_into_lines(const std::vector<common::TextItem>& items);

}  // namespace folioscan::extractor
