// Text utilities over whole text items: the width an item is taken to have,
// the decision whether two neighbours join without a space, the page's
// word-gap factor (letter-spaced and per-glyph pages), the line key and the
// line order of items, and the filters and counts the converter's other
// stages share.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::extractor {

// The default word-gap factor, and the estimated width of a character as a
// share of the font size.
inline constexpr float kDefaultWordGapFactor = 0.1f;
inline constexpr float kEstimatedCharWidth = 0.45f;

float effective_item_width(const common::TextItem& item);
bool joins_without_space(const common::TextItem& a, const common::TextItem& b, float word_gap_factor);
float gap_ratio_factor(const std::vector<common::TextItem>& items);
// May strip the spaces of letter-spaced items; the factor is computed first.
float page_word_gap_factor(std::vector<common::TextItem>& items);
// A word written with a space after each letter ("H e l l o"): trimmed, at
// least 3 characters, U+0020 exactly at the odd positions.
bool is_letter_spaced(std::string_view text);


// `y`, or `y` + `height` for an item turned upside down (rotation in
// [135, 225] or NaN).
float rotated_baseline(const common::TextItem& item);


// The line key: the rotated baseline less the rise.
float line_key(const common::TextItem& item);
// Lines from the top (line key descending), then x ascending; stable, under
// the total order.
void sort_items_by_line(std::vector<common::TextItem>& items);
// The positions that at least `required` items lie within `tolerance` of.
std::vector<float> supported_positions(const std::vector<float>& positions,
                                       const std::vector<const common::TextItem*>& items, float tolerance,
                                       std::size_t required);

}  // namespace folioscan::extractor
