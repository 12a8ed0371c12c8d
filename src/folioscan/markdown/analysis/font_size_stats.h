// The document's font-size statistics and the two document-wide measures
// derived from lines: the corrected base (body) size and the vertical gap
// above which a new paragraph starts.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/layout/text_line.h"

namespace folioscan::markdown::analysis {

// Sizes below this are footnotes, sub- and superscripts: not body text.
inline constexpr float kMinCountedFontSize = 9.0f;
// Smaller still is no text a base size is taken from.
inline constexpr float kMinBodyFontSize = 5.0f;
// Body size of a document with no counted size.
inline constexpr float kDefaultBodySize = 12.0f;

struct FontSizeStats {
  // Font size x 10, truncated toward zero, to its number of occurrences.
  std::map<std::int32_t, std::uint64_t> counts;
  std::uint64_t total = 0;
  float body_size = kDefaultBodySize;
};

// One count per item of at least 9 points that holds a letter or a figure
// (a bullet or a dash alone sets no text).
FontSizeStats font_size_stats(const std::vector<common::TextItem>& items);
// The same over the first item of every line; from 5 points when the lines
// below 9 carry four times the characters of the others.
FontSizeStats line_font_size_stats(const std::vector<layout::TextLine>& lines);
// 1 - share of the size's key among all counts; 0 for empty statistics.
float size_rarity(float size, const FontSizeStats& stats);

// The base size, replaced by the most common line size below 9 points when
// such lines carry four times the text of the larger ones and those read as
// titles (a body set in 8 points), else by the most common heading-gate size when a third of the
// text lines clear the gate and those lines mostly read as prose (on a page
// of fewer than eight text lines, when five of them are running text).
float correct_base_size(const std::vector<layout::TextLine>& lines, float base);
// max(1.3 x median line gap, 1.5 x base); 1.8 x base with fewer than 5 gaps.
float paragraph_threshold(const std::vector<layout::TextLine>& lines, float base);

}  // namespace folioscan::markdown::analysis
