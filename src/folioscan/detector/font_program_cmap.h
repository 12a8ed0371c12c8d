// Whether an embedded font program can tell the Unicode text of its glyphs:
// a Unicode cmap subtable that maps something, or a glyph-to-Unicode table
// built from the program. The page classification asks this of CID fonts
// that come without a ToUnicode map.
#pragma once

#include <cstdint>
#include <string_view>

#include "folioscan/fonts/font_face.h"
#include "folioscan/pdf/document.h"

namespace folioscan::detector {

// Adds the number of character codes the subtable maps to a glyph (format 0:
// the non-zero glyph indices); formats 8 and 14 add nothing.
void cmap_subtable_mapped_code_count(const fonts::FontFace& face, const fonts::CmapSubtable& table,
                                     std::uint64_t& counter);

// The font program object (a stream) parses as a TrueType/OpenType face whose
// first Unicode subtable (platform 0, or 3 with encoding 1 or 0, or encoding
// 10 in format 12 or 13) that maps any code exists. Programs are read up to
// fonts::kMaxFontProgramBytes; anything unreadable answers false.
bool font_program_has_unicode_cmap(const pdf::Document& doc, pdf::ObjectId program);

// A glyph-to-Unicode character map can be built from the program bytes.
bool font_program_yields_glyph_unicode_table(std::string_view program);

}  // namespace folioscan::detector
