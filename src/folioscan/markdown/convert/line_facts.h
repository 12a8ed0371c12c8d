// Small facts about a line and its text that line conversion and its merges
// ask over and over: the line's size and left edge, whether it is all bold,
// how many words its text has and how the text starts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::markdown::convert {

using layout::TextLine;

// A line continues a list item when it starts between this far left of the
// item's x and this far right of it.
inline constexpr float kListLeftSlack = 5.0f;
inline constexpr float kListRightSlack = 50.0f;

// The first word's font size; `base` for a line without items. A bullet or
// check box before the text is passed over: forms and slides set it larger
// than the words it marks, and a line of answers is no heading.
float line_size(const TextLine& line, float base);
// The first item's x; 0 for a line without items.
inline float line_left(const TextLine& line) { return line.items.empty() ? 0.0f : line.items.front().x; }
// Has items and every one is bold; italic.
bool line_all_bold(const TextLine& line);
bool line_all_italic(const TextLine& line);

// The character at byte `at` and its length; an ill-formed byte reads as
// U+FFFD of length 1.
std::pair<char32_t, std::size_t> char_at(std::string_view text, std::size_t at);
// A superscript figure (¹ ² ³, ⁰, ⁴ to ⁹), as note markers are set in text.
bool is_superscript_figure(char32_t c);
// The first character (U+FFFD for an ill-formed byte); none for "".
std::optional<char32_t> first_char(std::string_view text);
// Pieces between runs of Unicode white space.
std::vector<std::string_view> split_words(std::string_view text);
// The white space split_words splits on, for passes that walk the words in
// place.
bool is_word_space(char32_t c);
std::size_t word_count(std::string_view text);
// a-z, or from U+00AA up a lowercase letter.
bool has_lowercase_start(std::string_view text);
// A-Z, or from U+00C0 up an uppercase letter.
bool has_uppercase_start(std::string_view text);

// An en or em dash set close to the word before it at the end of `out`
// joins that word to `next`'s first ("737\u2013" "9", "Paris\u2013"
// "London"): the break is no space. A dash with a space before it is a
// spaced dash and keeps the space after it as well. A figure's dash before
// a word in lower case is a charge or a sign ("HCO3\u2013" "au cours"), and
// keeps the space.
bool joins_over_closed_dash(std::string_view out, std::string_view next);

// Each line's plain text (no markup), untrimmed, in line order, for the
// lines [first, last).
std::vector<std::string> plain_line_texts(const TextLine* first, const TextLine* last);

}  // namespace folioscan::markdown::convert
