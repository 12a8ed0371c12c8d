// Decoding of shown strings: the per-resource-set font tables, the decoding
// state of one content stream, and `decode_shown_text`, which tries a font's
// character maps, its code table, strings that carry their own Unicode, the
// font's encoding and byte readings, in that order.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folioscan/fonts/code_tables.h"
#include "folioscan/fonts/encodings.h"
#include "folioscan/fonts/font_char_maps.h"
#include "folioscan/fonts/font_program_cache.h"
#include "folioscan/pdf/document.h"

namespace folioscan::fonts {

// A font's own encoding, standing in for the reader's decoding with it: for a
// simple font 256 characters (U+FFFD where a code has none); for a Type0 font
// with a predefined or embedded CMap, its character-collection map.
struct ReaderEncoding {
  std::vector<char32_t> simple;
  fonts::tounicode::CMapPtr collection;
};

// The tables of one resource set, keyed by resource name (as text).
struct FontTables {
  std::unordered_map<std::string, bool> two_byte;
  std::unordered_map<std::string, bool> is_type0;
  std::unordered_map<std::string, std::string> base_fonts;
  std::unordered_map<std::string, SimpleFontCodeTable> code_tables;
  std::unordered_map<std::string, std::uint32_t> object_numbers;
  std::unordered_map<std::string, fonts::tounicode::FontCharMaps> page_char_maps;
  std::unordered_map<std::string, ReaderEncoding> reader_encodings;
  // One-byte codes that nothing decodes, by resource name (code_tables.h).
  std::unordered_map<std::string, UndecodableCodes> undecodable_codes;
};

// `cache` is the document's: programs shared by several pages are read once.
FontTables build_font_tables(const pdf::FontMap& fonts, const fonts::tounicode::DocumentCharMaps& maps,
                             FontProgramCache& cache);
// The same with a cache of its own, for callers that read one resource set.
FontTables build_font_tables(const pdf::FontMap& fonts, const fonts::tounicode::DocumentCharMaps& maps);
std::optional<std::uint32_t> embedded_program_id(const pdf::Object& font);
std::optional<ReaderEncoding> reader_encoding(const pdf::Object& font);
// The same, taking a Type0 font's character-collection map from `cache`.
std::optional<ReaderEncoding> reader_encoding(const pdf::Object& font, FontProgramCache& cache);

struct CharMapChoice {
  std::string primary_texts;
  std::string secondary_texts;
  std::uint64_t bytes_seen = 0;
  std::uint8_t state = 2;  // 0 primary, 1 secondary, 2 undecided
};

struct DecodeStats {
  std::uint32_t codes = 0;
  std::uint32_t fallback_resolved = 0;
  std::uint32_t unmapped = 0;
};

struct FontDecodeStats {
  std::string font_name;
  DecodeStats stats;
};

struct FontDecodeState {
  std::vector<FontDecodeStats> stats;
  std::unordered_map<std::uint32_t, CharMapChoice> choices;
  std::uint32_t suppression_depth = 0;
  // Base font name -> `is_plain_text_font` of a one-byte font by that name:
  // the test lower-cases the name, and a page shows text in a few fonts
  // thousands of times.
  std::unordered_map<std::string, bool> plain_fonts;

  std::uint8_t choice_state(std::uint32_t key) const;
  CharMapChoice& choice_entry(std::uint32_t key);
  void record_stats(std::string_view font_name, const DecodeStats& s);
};

struct DecodedText {
  std::string text;
  bool private_use_remapped = false;
};

// Decodes the string operand `bytes` shown with font `resource_name`; none for
// a non-string operand is the caller's (pass only string bytes here).
std::optional<DecodedText> decode_shown_text(std::string_view bytes, std::string_view resource_name,
                                             const fonts::tounicode::DocumentCharMaps& maps,
                                             const FontTables& tables, FontDecodeState& state);

struct DecodedTextCounts {
  std::int32_t short_words = 0;
  std::int32_t long_words = 0;
  std::int32_t letters = 0;
  std::int32_t quality = 0;
};
DecodedTextCounts decoded_text_counts(std::string_view text);
std::int32_t decoded_text_score(std::string_view text);
bool is_plain_text_font(bool two_byte, const std::optional<std::string>& base_font);
std::string remap_symbol_private_use(std::string_view text, bool* changed);
std::optional<std::string> symbol_font_private_use_text(std::string_view bytes,
                                                        const std::optional<std::string>& base_font);

}  // namespace folioscan::fonts
