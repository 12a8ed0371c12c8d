// Simple-font encodings: the six base encodings, the Windows-1252 reading of a
// byte, a font's /Encoding dictionary read into EncodingDifferences, the
// Symbol/ZapfDingbats built-in encoding rule, and the standard-14 widths.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folioscan/fonts/standard14_tables.h"

namespace folioscan::pdf {
class Object;
}

namespace folioscan::fonts {

enum class BaseEncodingId : std::uint8_t {
  Standard = 0,
  WinAnsi = 1,
  MacRoman = 2,
  MacExpert = 3,
  Symbol = 4,
  ZapfDingbats = 5,
};

std::optional<char32_t> base_encoding_char(BaseEncodingId base, std::uint8_t code);
std::optional<BaseEncodingId> base_encoding_from_name(std::string_view name);
const char* base_encoding_name(BaseEncodingId id);

char32_t byte_to_char_cp1252(std::uint8_t b, bool use_cp1252);
std::string fix_c1_controls_cp1252(std::string text, bool use_cp1252);
bool is_trivial_code_text(std::uint8_t code, std::string_view text);

struct EncodingDifferences {
  std::vector<std::uint8_t> gid_codes;
  std::vector<std::pair<std::uint8_t, std::string>> gid_glyphs;
  std::map<std::uint8_t, char32_t> code_to_char;
  std::map<std::uint8_t, std::string> code_to_glyph;
  std::map<std::uint8_t, std::string> unmapped_glyphs;
  std::set<std::uint8_t> named_codes;
  std::map<std::uint8_t, std::string> code_to_text;
  std::optional<BaseEncodingId> base_encoding;
};

std::optional<EncodingDifferences> font_encoding_differences(const pdf::Object& font);
std::optional<EncodingDifferences> parse_encoding_dictionary(
    const pdf::Object& encoding, const std::optional<std::string>& base_font);
// (number, is_cid) of "g12", "gid12", "glyph12", "index12", "G12", "cid34".
std::optional<std::pair<std::uint16_t, bool>> parse_gid_glyph_name(std::string_view name);
std::optional<char32_t> aptos_glyph_fallback(std::string_view glyph,
                                             const std::optional<std::string>& base_font);
std::optional<BaseEncodingId> builtin_symbolic_encoding(const pdf::Object& font);
// The font's /Encoding as a name (one reference followed).
std::optional<std::string> encoding_name(const pdf::Object& font);

const Standard14Metrics* standard14_metrics(std::string_view base_font);
std::optional<std::uint16_t> standard14_char_width(std::string_view base_font, char32_t c);
std::uint16_t standard14_text_width(std::string_view base_font, std::string_view text,
                                    std::uint16_t start);

}  // namespace folioscan::fonts
