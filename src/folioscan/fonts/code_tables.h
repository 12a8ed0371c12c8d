// Simple-font code tables: what a font's /Encoding, Differences, embedded
// program and built-in Type 1 encoding say about its one-byte codes, per
// resource name, and which codes of each font carry glyph-index names that
// nothing decodes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "folioscan/fonts/cmap.h"
#include "folioscan/fonts/encodings.h"
#include "folioscan/fonts/font_char_maps.h"
#include "folioscan/fonts/font_program_cache.h"
#include "folioscan/pdf/document.h"

namespace folioscan::fonts {

struct SimpleFontCodeTable {
  std::map<std::uint8_t, char32_t> code_chars;
  std::map<std::uint8_t, std::string> override_texts;
  std::set<std::uint8_t> blank_codes;
  std::set<std::uint8_t> named_codes;
  std::map<std::uint8_t, std::string> code_texts;
  std::optional<BaseEncodingId> base_encoding;
  std::optional<BaseEncodingId> name_encoding;
};

// A glyph-index name ("g17", "index0x2A") at a code that neither the font's
// program nor its ToUnicode map decodes leaves that code without text. Only
// what a page shows can make it unreadable: a name the Differences assign to
// a code the page never shows costs nothing, so the codes are kept per font
// and weighed against the shown strings (shown_code_tally.h).
using UndecodableCodes = std::set<std::uint8_t>;

struct SimpleFontCodeMap {
  std::unordered_map<std::string, SimpleFontCodeTable> tables;
  // Resource name to its undecodable codes; fonts without any are absent.
  std::unordered_map<std::string, UndecodableCodes> undecodable_codes;
};

SimpleFontCodeMap simple_font_code_map(const pdf::FontMap& fonts, const fonts::tounicode::DocumentCharMaps& maps,
                                       FontProgramCache& cache);
// One font's table; `undecodable` gets the codes whose glyph-index names stay
// undecoded. None when the font has nothing to tell.
std::optional<SimpleFontCodeTable> simple_font_code_table(const pdf::Object& font,
                                                          const fonts::tounicode::DocumentCharMaps& maps,
                                                          FontProgramCache& cache, UndecodableCodes& undecodable);

// A one-byte code whose lookup gives a non-empty text without U+FFFD.
bool decode_bytes_checked(const fonts::tounicode::CMap& map, std::uint8_t code);
std::vector<std::uint8_t> clean_codes(const fonts::tounicode::CMap& map);
std::set<std::string> clean_texts(const std::vector<std::uint8_t>& codes, const fonts::tounicode::CMap& map);
// An integer entry (one reference followed) in 0..65535.
std::optional<std::uint16_t> dict_u16_entry(const pdf::Object& dict, std::string_view key);

}  // namespace folioscan::fonts
