// Running heads (and feet) whose text changes from section to section,
// told across the document's pages.
#pragma once

#include <cstdint>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::layout {

// Flags (one per item of `items`, the margin rows of every page of a
// document of `page_count` pages) the items of the top or bottom rows that
// stand in one slot, one height and one style on many pages, whose texts
// recur on a few pages each.
void flag_section_heads(const std::vector<common::TextItem>& items, std::uint32_t page_count,
                        std::vector<bool>& flags);

}  // namespace folioscan::layout
