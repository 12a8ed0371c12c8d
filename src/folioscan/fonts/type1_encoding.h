// The built-in encoding of an embedded Type 1 program, read from its clear
// text (never the eexec part), and its application to a simple font's code
// tables when the font's own /Encoding says nothing better.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folioscan/fonts/encodings.h"
#include "folioscan/fonts/font_program_cache.h"

namespace folioscan::fonts::type1 {

enum class TokenKind : std::uint8_t { LiteralName = 0, Word = 1, Open = 2, Close = 3, String = 4 };

struct Type1Token {
  TokenKind kind = TokenKind::Word;
  char bracket = 0;       // Open/Close: '[', '{', '<' (for "<<"), ']', '}', '>' (for ">>")
  std::string_view text;  // LiteralName: after the slash; Word: the token
};

// The bytes not read yet; reading a token advances it.
using Cursor = std::string_view;

std::optional<Type1Token> next_token(Cursor& cursor);
std::size_t token_end(std::string_view bytes);
std::optional<std::int64_t> parse_integer(std::string_view token);
bool followed_by_def(Cursor& cursor);
fonts::Type1Encoding read_program_encoding(std::string_view program);

void apply_embedded_encoding(const pdf::Object& font, fonts::FontProgramCache& cache,
                             std::optional<fonts::BaseEncodingId>& base_encoding,
                             std::map<std::uint8_t, char32_t>& code_to_char,
                             std::map<std::uint8_t, std::string>& code_to_text,
                             std::set<std::uint8_t>& named_codes);

}  // namespace folioscan::fonts::type1

namespace folioscan::fonts {

// Texts of (code, glyph name) pairs from a program's encoding, skipping codes
// in `skip`; private-use texts are dropped, a combining mark alone is kept.
std::map<std::uint8_t, std::string> program_encoding_texts(
    const std::vector<std::pair<std::uint8_t, std::string>>& entries, const std::set<std::uint8_t>& skip,
    const std::optional<std::string>& base_font);

}  // namespace folioscan::fonts
