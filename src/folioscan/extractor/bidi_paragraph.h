// Visual order to logical order for one paragraph of characters: a probe
// text lists a right-to-left paragraph from right to left, bracket pairs
// whose direction is in doubt are tried both ways, direction marks steer
// brackets and numbers, and each candidate is rendered back to visual order;
// the first that reproduces the input is taken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unicode/uchar.h>

#include "folioscan/common/text_item.h"
#include "folioscan/extractor/bidi_routines.h"

namespace folioscan::extractor::bidi {

using TaggedChar = CharEntry;

// The mirrored counterpart of c (Bidi_Mirroring_Glyph), or none.
std::optional<char32_t> mirror_char(char32_t c);
// Mirrors, in place, every character whose level is odd.
void mirror_rtl_chars(std::vector<char32_t>& chars, const std::vector<std::uint8_t>& levels);
// From the end: 1 at the first R or AL, 0 at the first L, 2 for neither;
// U+FFFE is skipped.
int last_strong_direction(const std::vector<char32_t>& chars, std::size_t from, std::size_t to);
// From the start: the class of the first R or AL character, or none.
std::optional<UCharDirection> first_rtl_strong_class(const std::vector<char32_t>& chars, std::size_t from,
                                                     std::size_t to);

// The entries of a paragraph stored in visual order, in logical order; each
// keeps its tag, its character mirrored when it ends at an odd level.
std::vector<TaggedChar> visual_to_logical(const std::vector<TaggedChar>& visual, bool rtl_paragraph);

// The ambiguous-pair trial masks for k pairs: every mask below 2^k by bit
// count, then value, when k is below 5; else mask 0 alone.
std::vector<std::uint32_t> sort_masks_by_bit_count(std::size_t k);

}  // namespace folioscan::extractor::bidi

namespace folioscan::extractor::bidi {

// One item of a line for the line ordering: the item and the text it feeds
// into the line's stream (its own text, or that text in display order).
struct LineElement {
  const common::TextItem* item = nullptr;
  std::string text;
};

// The elements of a line's items (sorted by x): each item's text put into
// display order for the line's direction, or taken as it stands when
// `keep_texts` says the text was painted in visual order already.
std::vector<LineElement> line_elements(const std::vector<const common::TextItem*>& items, bool keep_texts, bool rtl_line);

// The items of one line, given in increasing x, in reading order for the
// line's direction: a record (index, text) per item with a text, in reading
// order, each item's text a contiguous slice of the line's logical stream;
// then the items with empty texts in index order. A stream longer than any
// line of text keeps the x order and the element texts.
std::vector<std::pair<std::size_t, std::string>> reorder_line_items(const std::vector<LineElement>& elements,
                                                                    bool rtl_line);

// The items sorted into groups by the middle one of their anchor positions
// (index m / 2 of each ascending list), stable; items without anchors are
// left out.
std::vector<std::size_t> sort_groups_by_middle_entry(const std::vector<std::vector<std::size_t>>& anchors);

}  // namespace folioscan::extractor::bidi
