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

// Reorders `items` in place. A line with more right-to-left letters than
// others reads right to left; with `use_line_end_rule` (callers pass the
// page's right-to-left verdict) so does any line with right-to-left letters
// whose leftmost first letter or rightmost last letter is right-to-left.
// A line without right-to-left letters whose text items are all upside down
// reads by right edges descending.
void order_line_items(std::vector<common::TextItem>& items, bool use_line_end_rule);

}  // namespace folioscan::layout
