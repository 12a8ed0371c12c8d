// The page-number analysis run on the extraction's own item list. The
// analysis cuts margin lines into words, removes page furniture and trims
// the lines that lost words; run on a copy, it held the document's items
// twice. Here the list is stripped in place for the passes that read the
// stripped list, then put back exactly as it was: the furniture items return
// to their places and the trimmed lines get their own text back.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::intake {

struct PageNumberVerdict {
  std::vector<bool> number_mask;               // one flag per item: page furniture
  std::set<std::uint32_t> pages_with_numbers;  // pages something was removed from
};

// The items as the layout's page grouping leaves them.
using StrippedItemsReader = std::function<void(const std::vector<common::TextItem>& stripped)>;

// `read` sees the items as `layout::group_page_items` would return them; on
// return `items` holds what it held before (its capacity may have grown by
// the margin words).
PageNumberVerdict strip_page_numbers_in_place(std::vector<common::TextItem>& items, std::uint32_t page_count,
                                              const StrippedItemsReader& read);

}  // namespace folioscan::intake
