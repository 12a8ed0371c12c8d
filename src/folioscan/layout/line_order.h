// The reading order of the items of one line: by x for left-to-right text,
// through the bidirectional line routine when the line holds right-to-left
// text. It builds on the extractor's bidirectional routine.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::layout {

// Letters that are no combining marks: right-to-left ones and the others
// that are not CJK.
struct LetterCounts {
  std::size_t rtl = 0;
  std::size_t other = 0;
};
void add_letter_counts(std::string_view text, LetterCounts& counts);

// Reorders `items` in place; `rtl_page` is the page's right-to-left verdict.
// Items of a right-to-left line get their text re-sliced from the logical
// character stream.
void order_line_items(std::vector<common::TextItem>& items, bool rtl_page);

}  // namespace folioscan::layout
