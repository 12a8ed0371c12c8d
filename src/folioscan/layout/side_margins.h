// Items printed in a side margin of a page, apart from its text block:
// page numbers, running titles and journal marks set beside the body (a
// book's outer margin). Grouped with the body they would join the body line
// they sit beside ("164 so-called shift-lag syndrome ..."), so they are laid
// out apart.
#pragma once

#include <cstddef>
#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::layout {

// Moves the side-margin items of one page out of `page_items` (which keeps
// its order) and returns them in input order; none when the page has no
// clear margin band.
std::vector<common::TextItem> take_side_margin_items(std::vector<common::TextItem>& page_items);

// The indices of the side-margin items of one page's items, ascending.
std::vector<std::size_t> side_margin_indices(const std::vector<common::TextItem>& page_items);

// Flags the furniture among the side-margin items of a document's pages:
// lone page numbers and texts that stand in a margin of another page too
// (running titles, a journal's volume mark), and text turned a quarter beside
// the text block. `flags` holds one flag an item.
void flag_margin_furniture(const std::vector<common::TextItem>& items, std::vector<bool>& flags);

}  // namespace folioscan::layout
