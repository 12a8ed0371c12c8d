// The generated glyph name table: 4,528 names in ascending byte order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folioscan::glyph_names {

struct GlyphNameEntry {
  const char* name;
  std::uint32_t code_point;
};

inline constexpr std::size_t kGlyphNameTableSize = 4528;
extern const GlyphNameEntry kGlyphNameTable[kGlyphNameTableSize];

}  // namespace folioscan::glyph_names
