// Cell strings from text items, with raised and lowered runs written as
// <sup>/<sub> markup, and the routines that read that markup back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::tables {

// ! ) , . : ; ? ] }
bool is_closing_punctuation(std::optional<char32_t> c);
// Appends `text`, wrapped in <sup> or <sub> as the item's rise asks.
void push_script_wrapped_text(std::string& out, const common::TextItem& item, std::string_view text);
// A raised digit run followed by a lowered one just below it: a fraction.
bool is_fraction_pair(const common::TextItem& prev, const common::TextItem& cur);
// `b` goes on the word `a` ends: upright, on its baseline, right after it
// (closer than 0.15 of the font size, or over it by at most 0.1 of the size
// or half a point, as a kerned pair) with no white space at the joint. A
// run cut where its font, colour or positioning changes leaves such pieces.
bool is_piece_of_word(const common::TextItem& a, const common::TextItem& b);
// 0 no space, 1 a space, 2 undecided (neither item raised or lowered).
int script_items_need_space(const common::TextItem& prev, const common::TextItem& cur, std::string_view so_far,
                            std::string_view cur_text);

}  // namespace folioscan::tables

namespace folioscan::tables::cell_text {

struct ScriptSegment {
  bool script = false;
  std::string_view text;
};

void push_item_text(std::string& cell, const common::TextItem*& previous, const common::TextItem& item,
                    std::string_view text);
std::string join_items_text(const std::vector<const common::TextItem*>& items);
std::string item_text_with_script_markup(const common::TextItem& item, std::string_view text);
bool has_script_markup(std::string_view text);
std::vector<ScriptSegment> split_script_segments(std::string_view text);
// The text with its tags removed and script contents kept: `text` itself when
// it holds no markup (nothing is copied), else a view of `storage`, which
// receives the stripped copy.
std::string_view strip_script_markup(std::string_view text, std::string& storage);
// The same as an owned string.
std::string strip_script_markup(const std::string& text);
// Footnote and reference marks: digits, superscript digits, * † ‡ § ¶ and
// brackets, commas and spaces.
bool is_note_marker(std::string_view text);

}  // namespace folioscan::tables::cell_text
