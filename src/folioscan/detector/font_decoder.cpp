// Font decoders of the text sample and the Type0 decodability test.
#include "folioscan/detector/font_decoder.h"

#include <memory>

#include "folioscan/detector/font_program_cmap.h"
#include "folioscan/detector/resource_lookup.h"
#include "folioscan/fonts/cid_cmaps.h"
#include "folioscan/fonts/font_face.h"
#include "folioscan/fonts/font_object_routines.h"
#include "folioscan/fonts/tounicode_parser.h"

namespace folioscan::detector {
namespace {

bool is_simple_byte_font(const std::optional<std::string>& subtype) {
  return subtype == "Type1" || subtype == "MMType1" || subtype == "TrueType";
}

// The ToUnicode stream's bytes; none with `refused` set when it is over the
// cap (the font then gets no decoder at all); none alone when there is no
// stream to read.
std::optional<std::string> to_unicode_bytes(const pdf::Object& font, bool& refused) {
  refused = false;
  auto entry = font.get("ToUnicode");
  if (!entry) return std::nullopt;
  const pdf::Object stream = entry->resolved();
  if (!stream.is_stream()) return std::nullopt;
  auto decoded = stream.stream_data(kMaxToUnicodeBytes);
  if (decoded.ok()) return std::move(decoded).value();
  if (decoded.error().kind == ErrorKind::LimitExceeded) {
    refused = true;
    return std::nullopt;
  }
  auto raw = stream.raw_stream_data(kMaxToUnicodeBytes);
  if (!raw.ok()) {
    refused = raw.error().kind == ErrorKind::LimitExceeded;
    return std::nullopt;
  }
  return std::move(raw).value();
}

}  // namespace

std::optional<FontDecoder> build_font_decoder(const pdf::Document&, const pdf::Object& font_dict) {
  const auto subtype = fonts::tounicode::font_subtype(font_dict);
  bool refused = false;
  auto bytes = to_unicode_bytes(font_dict, refused);
  if (refused) return std::nullopt;
  if (bytes) {
    if (auto map = fonts::tounicode::parse_cmap(*bytes)) {
      // The parser fills the sequential gaps of every map; only simple fonts
      // with a Subtype keep them.
      if (!subtype || *subtype == "Type0") map->gap_fill.clear();
      FontDecoder d;
      d.kind = FontDecoder::Kind::ToUnicode;
      d.map = std::make_shared<const fonts::tounicode::CMap>(std::move(*map));
      d.is_type0 = subtype == "Type0";
      return d;
    }
  }
  if (is_simple_byte_font(subtype)) return FontDecoder{};
  return std::nullopt;
}

std::optional<FontDecoder> FontDecoderCache::by_reference(pdf::ObjectId id, const pdf::Object& font) {
  auto it = by_id_.find(id);
  if (it == by_id_.end()) it = by_id_.emplace(id, build_font_decoder(doc_, font)).first;
  return it->second;
}

std::optional<FontDecoder> FontDecoderCache::inline_font(const pdf::Object& font) {
  const auto map_stream = font.reference_entry("ToUnicode");
  // Without a referenced map there is nothing costly to build.
  if (!map_stream) return build_font_decoder(doc_, font);
  auto key = std::make_pair(*map_stream, fonts::tounicode::font_subtype(font));
  auto it = by_map_stream_.find(key);
  if (it == by_map_stream_.end()) it = by_map_stream_.emplace(std::move(key), build_font_decoder(doc_, font)).first;
  return it->second;
}

bool cid_font_is_decodable(const pdf::Object& font_dict, const pdf::Document& doc) {
  auto descendants = font_dict.get("DescendantFonts");
  if (!descendants) return false;
  const pdf::Object list = descendants->resolved();
  if (!list.is_array() || list.size() == 0) return false;
  const pdf::Object descendant = list.at(0).resolved();
  if (!descendant.is_dictionary()) return false;
  if (fonts::tounicode::w_array_cids_look_like_unicode(descendant)) return true;
  auto descriptor = as_dictionary(doc, descendant.get("FontDescriptor"));
  if (!descriptor) return false;
  auto program = fonts::font_file3_reference(descriptor->reference_entry("FontFile2"), *descriptor);
  if (!program) return false;
  if (font_program_has_unicode_cmap(doc, *program)) return true;
  // Only a map written as Identity counts here (the font code reads a missing
  // one as Identity too).
  if (!descendant.has("CIDToGIDMap") || !fonts::tounicode::cid_to_gid_map_is_identity(descendant)) return false;
  auto stream = doc.object(*program);
  if (!stream.ok() || !stream->is_stream()) return false;
  auto bytes = stream->stream_data(fonts::kMaxFontProgramBytes);
  if (!bytes.ok()) return false;
  // The font code also names the glyphs of a stripped program by the standard
  // Macintosh order when their advances follow it.
  return font_program_yields_glyph_unicode_table(*bytes) ||
         fonts::embedded_font_has_glyph_name_map(std::move(bytes).value());
}

}  // namespace folioscan::detector
