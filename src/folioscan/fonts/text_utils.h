// Small pure text predicates and converters shared by the converter's stages:
// right-to-left letter tests, the cleaning of decoded text, PDF text strings,
// page-number tests and font-name words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/fonts/text_classes.h"

namespace folioscan::fonts::text_utils {

// The text without leading and trailing white space (Unicode White_Space).
std::string_view trim_ws(std::string_view s);
// The same at one end only.
std::string_view trim_ws_start(std::string_view s);
std::string_view trim_ws_end(std::string_view s);
// The runs of non-white-space characters.
std::vector<std::string> words(std::string_view s);
// Some character is a letter (ASCII, or Alphabetic from U+00AA up).
bool contains_letter(std::string_view s);
// ASCII letters lowercased, every other byte kept.
std::string ascii_lower(std::string_view s);
bool contains_rtl_letter(std::string_view text);
bool has_two_rtl_letters(std::string_view text);
bool is_mostly_rtl(std::string_view text);
// Drops C0 controls (but TAB, LF, CR), soft hyphens and zero-width characters,
// spells out Latin ligatures and turns typographic spaces into U+0020.
std::string strip_control_chars(std::string_view text);
// FE FF: UTF-16BE (unpaired surrogates U+FFFD); else ISO 8859-1.
std::string decode_pdf_text_string(std::string_view bytes);
bool starts_with_c0_or_c2(std::string_view resource_name);
bool is_page_number_text(std::string_view text);
bool is_page_label(std::string_view text);
std::vector<std::string_view> split_camel_case(std::string_view text);
bool is_italic_font_name(std::string_view name);
// Weight class (100..900) a font's name states; the subset tag is skipped.
std::optional<std::uint16_t> font_weight_from_name(std::string_view name);
bool is_bold_font_name(std::string_view name);
// TeX's bold extended faces by name: "bx" and a design size (CMBX12,
// CMSSBX10, SFBX1095), subset tag or not.
bool is_tex_bold_extended_name(std::string_view name);

}  // namespace folioscan::fonts::text_utils
