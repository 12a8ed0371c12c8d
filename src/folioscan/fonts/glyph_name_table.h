// The generated glyph name tables, each in ascending byte order of the name:
// the glyph name map's 4,528 names, and the 253 names of TeX's fonts that
// only texglyphlist.txt knows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folioscan::fonts::glyph_names {

struct GlyphNameEntry {
  const char* name;
  std::uint32_t code_point;
};

inline constexpr std::size_t kGlyphNameTableSize = 4528;
extern const GlyphNameEntry kGlyphNameTable[kGlyphNameTableSize];

struct TexGlyphNameEntry {
  const char* name;
  const char* text;  // UTF-8, one character or a short sequence
};

inline constexpr std::size_t kTexGlyphNameTableSize = 253;
extern const TexGlyphNameEntry kTexGlyphNameTable[kTexGlyphNameTableSize];

}  // namespace folioscan::fonts::glyph_names
