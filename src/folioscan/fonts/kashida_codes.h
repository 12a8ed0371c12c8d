// Kashida codes a font's character map leaves out. A justified Arabic line is
// widened by stretching the joins inside its words with the kashida (tatweel)
// glyph, and some producers leave its code out of the font's ToUnicode map:
// read through the font's encoding the code would become a byte's character
// inside the word ("ارتف++ع"). The kashida carries no text of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/fonts/cmap.h"
#include "folioscan/fonts/map_repairs.h"
#include "folioscan/pdf/object.h"

namespace folioscan::fonts {
class FontFace;
}

namespace folioscan::fonts::tounicode {

// A glyph name of the kashida ("uni0640", "tatweel", "kashida", "afii57440",
// with or without a variant's suffix).
bool is_kashida_glyph_name(std::string_view name);

// A glyph's outline box in font units.
struct GlyphBox {
  std::int32_t contours = 0;
  std::int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};
// The box of a TrueType glyph from the face's glyf and loca tables; none
// for an empty glyph, a face without those tables or a glyph past them.
std::optional<GlyphBox> truetype_glyph_box(const FontFace& face, std::uint32_t glyph);
// The kashida's shape: one flat bar on the baseline, a few hundredths of an
// em high and wider than high (a hyphen stands above the baseline, an
// underscore below it).
bool is_kashida_shape(const GlyphBox& box, std::uint32_t units_per_em);

// Most of the letters the map gives are Arabic.
bool maps_arabic_letters(const CMap& map);

// The one-byte codes of a simple font that `map` leaves out and whose glyph
// in the embedded TrueType program is a kashida, by its name or its shape;
// only for a map of Arabic letters.
std::vector<std::uint16_t> unmapped_kashida_codes(const CMap& map, const pdf::Object& font, FontProgramContext& ctx);
// Those codes mapped to no text, so that the kashida shows as the stretch of
// its word.
void map_kashida_codes(CMap& map, const pdf::Object& font, FontProgramContext& ctx);

}  // namespace folioscan::fonts::tounicode
