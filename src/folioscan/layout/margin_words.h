// Margin lines cut into words for the page-number rules. Extraction merges
// the runs of a line into one item, so a running header ("Journal of
// Examples 12") or a footer ("Page 3 of 12", "- 7 -") arrives as one item,
// while the page-number rules judge a number by its neighbouring items. A
// short line in the top or bottom margin band with a short number among its
// words, or any margin line that starts or ends with one, is therefore cut
// into one item per word (positions shared out by character count) for the
// analysis, and put back together from the words that stay.
//
// The words are appended to the item list and the line's own item is left
// with an empty text (which the rules pass over), so the document's items are
// never copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::layout {

struct MarginCuts {
  std::size_t item_count = 0;            // the list's length before the words
  std::vector<common::TextItem> lines;           // the lines that were cut, in order
  std::vector<std::size_t> index;        // per line: its position in the list
  std::vector<std::size_t> first_word;   // per line: its first word's position
};

MarginCuts cut_margin_lines(std::vector<common::TextItem>& items);

// Puts every cut line back, rebuilt from its words whose flag is false, and
// drops the words. A line all of whose words are flagged is flagged itself;
// a line that lost some words goes into `trimmed_pages`.
void restore_margin_lines(std::vector<common::TextItem>& items, MarginCuts& cuts, std::vector<bool>& flags,
                          std::set<std::uint32_t>& trimmed_pages);

}  // namespace folioscan::layout
