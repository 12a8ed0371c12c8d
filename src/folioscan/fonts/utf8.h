// UTF-8 helpers for the font code: texts are UTF-8 strings, characters are
// Unicode scalar values (char32_t); nothing here produces a surrogate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folioscan::fonts::text {

inline constexpr char32_t kReplacement = 0xFFFD;

constexpr bool is_scalar(std::uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

void append_utf8(std::string& out, char32_t cp);
std::string utf8_of(char32_t cp);
// Decodes UTF-8, every invalid sequence becoming U+FFFD.
std::vector<char32_t> decode_utf8(std::string_view s);
std::string lossy_utf8(std::string_view bytes);  // re-encoded with U+FFFD for bad sequences
std::size_t char_count(std::string_view s);
// The single character of a one-character text, else 0xFFFFFFFF.
std::uint32_t single_char(std::string_view s);
bool contains_char(std::string_view s, char32_t cp);
std::string encode_utf8(const std::vector<char32_t>& cps);
// Big-endian UTF-16 units to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16be_to_utf8(std::string_view bytes);

// Unicode properties (ICU), with ASCII answered directly: the one place of the
// converter's letter, digit and case tests.
bool is_uppercase(char32_t c);
bool is_lowercase(char32_t c);
// ASCII letter, or from U+00AA up with the Alphabetic property.
bool is_letter(char32_t c);
// A letter that is no combining mark.
bool is_plain_letter(char32_t c);
// ASCII digit, or from U+00B2 up a character with a numeric value.
bool is_digit(char32_t c);
bool is_alnum(char32_t c);
bool is_mark(char32_t c);
bool is_numeric(char32_t c);  // general category N
// A combining mark, or a character with a non-zero canonical combining class.
bool is_combining(char32_t c);
std::string to_lower(std::string_view s);  // full lowercase mapping

}  // namespace folioscan::fonts::text
