// Character classes the font code and the later stages share: CJK and
// right-to-left code-point ranges, and the glyph boundary marking of
// multi-character right-to-left glyph texts.
#pragma once

#include <string>
#include <string_view>

namespace folioscan::fonts::text_utils {

// Placed between the characters of one glyph's multi-character text when that
// text holds a right-to-left character; removed before text leaves extraction.
inline constexpr char32_t kGlyphBoundary = 0xFFFE;

constexpr bool is_cjk_char(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3000 && c <= 0x30FF) ||
         (c >= 0x3130 && c <= 0x318F) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

constexpr bool is_rtl_char(char32_t c) {
  return (c >= 0x0590 && c <= 0x085F) || (c >= 0x08A0 && c <= 0x08FF) ||
         (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

bool contains_rtl_char(std::string_view text);

// A letter of a script that writes capitals and small letters. Arabic,
// Hebrew and the CJK scripts have no case: their letters are neither, and a
// test of capitalisation learns nothing from them.
bool is_cased_letter(char32_t c);

}  // namespace folioscan::fonts::text_utils

namespace folioscan::fonts {

// Appends a glyph's text; a multi-character text holding a right-to-left
// character gets the glyph boundary marker between its characters.
void push_glyph_text_marking_rtl(std::string& out, std::string_view glyph_text);

}  // namespace folioscan::fonts
