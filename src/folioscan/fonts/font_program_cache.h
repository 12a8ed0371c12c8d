// The document-level cache of what embedded font programs said (style, blank
// glyphs, glyph-name texts, Type 1 built-in encodings), keyed by the object id
// of the program stream, and the small font-dictionary reads shared by the
// code that fills it.
//
// One cache lives for one document extraction and is passed by exclusive
// reference to every page and form; entries are only added, failures included,
// so a program shared by many pages is read at most once per question.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/fonts/cmap.h"
#include "folioscan/fonts/program_bytes.h"
#include "folioscan/pdf/object.h"
#include "folioscan/pdf/object_id.h"

namespace folioscan::fonts {

// Pitch and bold evidence share the text item's codes (kFixedPitch, ...);
// these are the two sources of bold evidence.
inline constexpr std::uint8_t kBoldFromName = 0;
inline constexpr std::uint8_t kBoldFromFlags = 1;

// Default-constructed, it is the neutral style.
struct FontStyle {
  std::optional<std::uint16_t> weight;
  bool italic = false;
  bool bold = false;
  std::uint8_t fixed_pitch = common::kPitchUndetermined;
  std::uint8_t bold_source = common::kNoBoldEvidence;
  friend bool operator==(const FontStyle&, const FontStyle&) = default;
};

// What the clear text of a Type 1 program says about its encoding.
struct Type1EncodingNotFound {
  friend bool operator==(const Type1EncodingNotFound&, const Type1EncodingNotFound&) = default;
};
struct Type1EncodingStandard {
  friend bool operator==(const Type1EncodingStandard&, const Type1EncodingStandard&) = default;
};
// (code, glyph name) for every slot naming a glyph other than .notdef,
// ascending code order.
using Type1EncodingCustom = std::vector<std::pair<std::uint8_t, std::string>>;
using Type1Encoding = std::variant<Type1EncodingNotFound, Type1EncodingStandard, Type1EncodingCustom>;

using GlyphNameTexts = std::unordered_map<std::string, std::optional<std::string>>;

struct FontMetrics;

struct FontProgramCache {
  std::unordered_map<pdf::ObjectId, FontStyle, pdf::ObjectIdHash> program_styles;
  std::unordered_map<pdf::ObjectId, std::set<std::uint8_t>, pdf::ObjectIdHash> program_blank_codes;
  std::unordered_map<pdf::ObjectId, GlyphNameTexts, pdf::ObjectIdHash> program_glyph_texts;
  std::unordered_map<pdf::ObjectId, Type1Encoding, pdf::ObjectIdHash> type1_encodings;
  // Character-collection maps of Type0 fonts by what they are made from (null:
  // none); fonts of many pages mostly share a handful.
  std::unordered_map<std::string, fonts::tounicode::CMapPtr> collection_maps;
  // The metrics of Type0 fonts by the font dictionary's id (null: none);
  // pages that share a font read its width arrays once.
  std::unordered_map<pdf::ObjectId, std::shared_ptr<const FontMetrics>, pdf::ObjectIdHash> cid_metrics;
  // The decoded programs, when the conversion keeps them for the document
  // (the character-map scan read most of them already).
  folioscan::fonts::ProgramBytes* program_bytes = nullptr;
};

inline FontProgramCache new_font_program_cache() { return {}; }

// A dictionary given directly or by one reference; none otherwise.
std::optional<pdf::Object> resolve_dict(const pdf::Object& o);
// An array given directly or by one reference; none otherwise.
std::optional<pdf::Object> resolve_array(const pdf::Object& o);
// The decoded content of the program stream a reference leads to (its raw
// content when a filter fails); none when it is not a stream or decodes past
// the font-program cap (a Flate bomb is a failure, not raw bytes).
std::optional<std::string> stream_bytes_by_id(const pdf::Object& reference,
                                              folioscan::fonts::ProgramBytes* memo = nullptr);
// The font's /BaseFont name as text (invalid UTF-8 replaced by U+FFFD); none
// when missing or not a name.
std::optional<std::string> base_font_text(const pdf::Object& font);
// The font's /FontDescriptor as a dictionary (one reference followed).
std::optional<pdf::Object> font_descriptor(const pdf::Object& font);

// Moves program texts into the code tables: a one-character text goes to
// `code_chars` (and leaves `code_texts`), a longer one to `code_texts` (and
// leaves `code_chars`); empty texts are dropped.
void merge_program_codes(const std::map<std::uint8_t, std::string>& program_codes,
                         std::map<std::uint8_t, char32_t>& code_chars,
                         std::map<std::uint8_t, std::string>& code_texts);

}  // namespace folioscan::fonts
