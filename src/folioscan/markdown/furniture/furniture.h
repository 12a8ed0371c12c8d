// Page furniture: running headers and footers repeated in the margin bands of
// many pages (documents of three or more pages), and small-print blocks or
// bare page labels at the top or bottom edge of a short document. Removes
// such lines before conversion; every other line keeps its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "folioscan/layout/repeat_text.h"
#include "folioscan/layout/text_line.h"

namespace folioscan::markdown::furniture {

using layout::TextLine;

// Page number to its distinct line heights, ascending.
using PagePositions = std::unordered_map<std::uint32_t, std::vector<float>>;
// Normalised text to the pages it was seen on / to the heights it was seen at.
using TextPages = std::unordered_map<std::string, std::set<std::uint32_t>>;
using TextHeights = std::unordered_map<std::string, std::vector<float>>;

struct HeightGroupText {
  std::vector<std::size_t> indices;  // ascending
  std::string joined;
  std::string normalized;
};

// The lines without the furniture, in input order. `last_page` serves as the
// page count: three or more pages use the repeated-text rule, fewer the
// edge-block rule.
std::vector<TextLine> strip_page_furniture(std::vector<TextLine> lines, std::uint32_t last_page);

// Among the five lowest or five highest distinct heights of its page (every
// line of a page with fewer than 11 heights).
bool in_edge_band(float y, std::uint32_t page, const PagePositions& page_positions);
bool looks_like_list_or_heading(std::string_view text);
// "(a)", "(iv)", "(12)": one to three lowercase or numeric characters.
bool is_enumerator_in_parentheses(std::string_view text);
using layout::all_chars_equal;
using layout::normalize_repeat_text;
HeightGroupText height_group_text(const std::vector<TextLine>& lines, const std::vector<std::size_t>& indices);
std::unordered_set<std::string> repeated_texts(const TextPages& pages, const TextHeights& heights,
                                               std::uint32_t min_pages, float mean_extent);
// The recorded heights of the text vary by less than 5% of the mean extent.
bool has_consistent_position(const std::string& text, const TextHeights& heights, float mean_extent);
// The one- or two-line block at the start of `order`, set off by a gap of at
// least `gap_threshold`, when it reads as furniture.
std::optional<std::vector<std::size_t>> match_edge_block(const std::vector<TextLine>& lines,
                                                         const std::vector<std::size_t>& order,
                                                         float gap_threshold, float body_size);

}  // namespace folioscan::markdown::furniture
