// Margin lines cut into words for the page-number rules. Extraction merges
// the runs of a line into one item, so a running header ("Journal of
// Examples 12") or a footer ("Page 3 of 12") arrives as one item, while the
// page-number rules judge a number by its neighbouring items. Lines in the
// top and bottom margin bands that hold a short number word are therefore
// cut into one item per word (positions shared out by character count) for
// the analysis, and put back together from the words that stay.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "folioscan/extractor/text_item.h"

namespace folioscan::extractor::layout {

struct MarginWords {
  std::vector<TextItem> pieces;       // the items, margin lines cut into words
  std::vector<std::size_t> origin;    // per piece: the index of its item
  std::vector<TextItem> cut_lines;    // the items that were cut, in order
  std::vector<std::size_t> cut_index; // per cut line: its item index
  std::size_t item_count = 0;
};

// Consumes `items`; an item that is not cut moves into `pieces` whole.
MarginWords cut_margin_lines(std::vector<TextItem> items);

// The item of cut line `line` rebuilt from its pieces [first, last) whose
// flag is false; none when every piece is flagged.
std::optional<TextItem> rebuild_cut_line(const TextItem& line, const std::vector<TextItem>& pieces, std::size_t first,
                                         std::size_t last, const std::vector<bool>& flags);

}  // namespace folioscan::extractor::layout
