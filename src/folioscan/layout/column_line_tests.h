// Tests of one line of a column that the multi-column rules share: its
// edges and type size, and whether it is full, of words, or of prose.
#pragma once

#include <cstddef>
#include <utility>

#include "folioscan/layout/text_line.h"

namespace folioscan::layout {

// Lines whose heights lie closer than this stand on one row.
inline constexpr float kRowMergeGap = 3.0f;
// A line of words holds at least this many of them.
inline constexpr std::size_t kMinProseLineWords = 3;

// The line's left and right edges.
std::pair<float, float> line_span(const TextLine& l);
// The line runs over most of a column `width` wide.
bool line_is_full(const TextLine& l, float width);
// A line of running text: full, of several words, mostly letters.
bool is_prose_line(const TextLine& l, float width);
// A line of words, not a formula's index or limit set on a line of its own.
bool holds_words(const TextLine& l);
// A line of at least kMinProseLineWords words with letters.
bool is_word_line(const TextLine& l);
// The largest font size among the line's items; 0 for none.
float line_type_size(const TextLine& l);

}  // namespace folioscan::layout
