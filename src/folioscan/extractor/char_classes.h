// The character classes of run assembly, scripts and underlines (letters,
// digits, case, combining marks, white space, right-to-left and CJK), and the
// Unicode operations they need: canonical composition of a base with one mark
// and compatibility decomposition of presentation forms.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/white_space.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::extractor::chars {

// The white-space test is base's, the letter, digit and case tests the font code's
// (folioscan/fonts/utf8.h).
using base::text::is_white_space;
using fonts::text::is_alnum;
using fonts::text::is_combining;
using fonts::text::is_digit;
using fonts::text::is_letter;
using fonts::text::is_lowercase;
using fonts::text::is_plain_letter;
using fonts::text::is_uppercase;
bool is_rtl(char32_t c);
bool is_cjk(char32_t c);

inline bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::u32string to_u32(std::string_view utf8);
std::string to_utf8(std::u32string_view s);
std::string_view trim(std::string_view utf8);
bool is_blank(std::string_view utf8);
bool ends_with_white_space(std::string_view utf8);
bool starts_with_white_space(std::string_view utf8);
std::size_t char_count(std::string_view utf8);
// The character that ends at byte `end` of the text; `end` moves to its start.
// None at the start of the text.
std::optional<char32_t> char_before(std::string_view utf8, std::size_t& end);
struct LastVisibleChar {
  char32_t ch = 0;
  std::size_t byte_index = 0;          // of its first byte
  std::size_t white_space_passed = 0;  // characters after it, all white space
};
// The last character that is not white space, however much white space
// follows it; none for an empty or all-white text.
std::optional<LastVisibleChar> str_last_non_whitespace_char(std::string_view utf8);

std::optional<char32_t> compose(char32_t base, char32_t mark);
// Arabic presentation forms (U+FB1D..U+FDFF, U+FE70..U+FEFE) replaced by their
// compatibility decompositions; everything else unchanged.
std::string normalize_presentation_forms(std::string_view utf8);
std::string remove_fffe(std::string_view utf8);

}  // namespace folioscan::extractor::chars
