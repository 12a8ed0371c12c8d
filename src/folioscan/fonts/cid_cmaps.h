// What a font carries itself when its ToUnicode map is missing or wrong: an
// embedded CID CMap, the W-array test, the CIDToGIDMap table, the embedded
// program and its bytes, and the character maps its cmap tables give.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folioscan/fonts/bcmap.h"
#include "folioscan/fonts/cmap.h"
#include "folioscan/pdf/object.h"

namespace folioscan::fonts {
class FontFace;
}

namespace folioscan::fonts::tounicode {

// ToUnicode, CID CMap and CIDToGIDMap streams decoding past this count as
// undecodable (real ones stay far below; a CIDToGIDMap needs 128 KiB).
inline constexpr std::size_t kMaxCMapStreamBytes = std::size_t{16} << 20;

std::optional<CidCMap> parse_embedded_cid_cmap(std::string_view bytes);
bool w_array_cids_look_like_unicode(const pdf::Object& cid_font);
std::optional<std::vector<std::uint16_t>> read_cid_to_gid_map(const pdf::Object& cid_font);
bool cid_to_gid_map_is_identity(const pdf::Object& cid_font);

std::optional<std::string> font_subtype(const pdf::Object& dict);
std::optional<pdf::Object> first_descendant_font(const pdf::Object& type0_font);
std::optional<pdf::Object> identity_descendant_font(const pdf::Object& type0_font);
std::optional<pdf::Object> embedded_font_program(const pdf::Object& font);
std::optional<pdf::Object> font_program_for_cmap(const pdf::Object& font);
// Every read is capped (pdf::kMaxStreamBytes when no smaller limit is given).
// Font programs are read with fonts::kMaxFontProgramBytes.
std::optional<std::string> stream_bytes(const pdf::Object& stream,
                                        std::optional<std::size_t> limit = std::nullopt);
std::optional<std::string> font_program_bytes(const pdf::Object& font);

using ReverseCmap = std::unordered_map<std::uint32_t, std::uint32_t>;  // glyph -> code point
ReverseCmap reverse_cmap_of_face(const fonts::FontFace& face);
std::optional<std::string> glyph_text_from_program(const fonts::FontFace& face,
                                                   const ReverseCmap& rev, std::uint32_t glyph);
std::optional<std::unordered_map<std::uint32_t, std::string>> glyph_text_map(
    const fonts::FontFace& face);
std::optional<CMap> truetype_gid_cmap(std::string_view program);
std::optional<CMap> truetype_simple_font_cmap(std::string_view program);
// Whether a simple font names its encoding (a name, a dictionary or a
// reference); without one the codes are those of the embedded program.
bool encoding_entry_given(const pdf::Object& font);
// The codes of a bare CFF program's built-in encoding, each with the text of
// its glyph's name as a Type 1 program's encoding gives it; none for any
// other program or when no code gets a text.
std::optional<CMap> cff_builtin_encoding_cmap(std::string_view program);
std::string fold_symbol_pua_text(std::string text);

}  // namespace folioscan::fonts::tounicode
