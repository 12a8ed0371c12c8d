// The standard Macintosh glyph order (the 258 names a format 1 post table
// implies), and the character map it gives a stripped TrueType program whose
// glyphs plausibly follow it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "folioscan/fonts/cmap.h"

namespace folioscan::fonts {
class FontFace;
}

namespace folioscan::fonts::mac_glyph_order {

inline constexpr std::size_t kStandardMacGlyphCount = 258;
extern const char* const kStandardMacGlyphNames[kStandardMacGlyphCount];

std::optional<fonts::tounicode::CMap> char_map_from_mac_glyph_order(std::string_view program);
// Whether char_map_from_mac_glyph_order gives the program a map.
bool font_follows_mac_glyph_order(std::string_view program);
std::optional<std::uint32_t> mean_advance_of_glyph_range(const fonts::FontFace& face,
                                                         std::uint32_t first, std::uint32_t last);

}  // namespace folioscan::fonts::mac_glyph_order
