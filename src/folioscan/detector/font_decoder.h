// How the page classification's text sample reads the strings a font shows:
// through the font's ToUnicode map, byte by byte for the simple font types
// whose bytes mostly are their characters, or not at all. Also the test of
// whether a Type0 font's text can be decoded without a ToUnicode map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "folioscan/fonts/cmap.h"
#include "folioscan/pdf/document.h"

namespace folioscan::detector {

// ToUnicode streams decoding past this give the font no decoder at all.
inline constexpr std::size_t kMaxToUnicodeBytes = 8388608;

struct FontDecoder {
  enum class Kind : std::uint8_t { ToUnicode, RawBytes };
  Kind kind = Kind::RawBytes;
  fonts::tounicode::CMapPtr map;  // ToUnicode only
  bool is_type0 = false;   // ToUnicode only: the font's Subtype is Type0
};

// None when the font's text cannot be sampled.
std::optional<FontDecoder> build_font_decoder(const pdf::Document& doc, const pdf::Object& font_dict);

// The decoders of one page's fonts, each built once: fonts held by reference
// by their object, inline font dictionaries by their ToUnicode stream and
// Subtype (which is all the decoder depends on), so that a "Tf" repeated over
// a large inline font does not parse its map again.
class FontDecoderCache {
 public:
  explicit FontDecoderCache(const pdf::Document& doc) : doc_(doc) {}
  // `font` resolved from `id`.
  std::optional<FontDecoder> by_reference(pdf::ObjectId id, const pdf::Object& font);
  std::optional<FontDecoder> inline_font(const pdf::Object& font);

 private:
  const pdf::Document& doc_;
  std::map<pdf::ObjectId, std::optional<FontDecoder>> by_id_;
  std::map<std::pair<pdf::ObjectId, std::optional<std::string>>, std::optional<FontDecoder>> by_map_stream_;
};

// A Type0 font whose text decodes without ToUnicode: its descendant's W array
// reads like Unicode values, its program carries a Unicode cmap, or an
// identity CIDToGIDMap over a program that gives its glyphs' text.
bool cid_font_is_decodable(const pdf::Object& font_dict, const pdf::Document& doc);

}  // namespace folioscan::detector
