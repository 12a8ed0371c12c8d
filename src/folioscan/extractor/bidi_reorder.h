// Right-to-left text through ICU's bidirectional algorithm: a visual line (the
// characters as the page paints them, left to right) back to logical reading
// order, for single texts and for the items of one line.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folioscan/extractor/text_item.h"

namespace folioscan::extractor::bidi {

// Visual order to logical order for a paragraph of the given direction;
// characters that end at an odd level are mirrored. U+FFFE is dropped.
std::string visual_to_logical(std::string_view visual, bool rtl_paragraph);

// The items of one line, sorted by x, in logical reading order: for each run
// the position of its item in `items` and the run's text. Items are separated
// by a space in the visual stream when the gap between them is a word gap
// (`word_gap_ratio` of the font size when known, else a fifth of it).
std::vector<std::pair<std::size_t, std::string>> reorder_rtl_line(const std::vector<const TextItem*>& items,
                                                                  bool word_gap_known, float word_gap_ratio,
                                                                  bool rtl_line);

}  // namespace folioscan::extractor::bidi
