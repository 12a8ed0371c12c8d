// The directional marks the bidi passes insert into probe texts and reorderings, and
// the glyph-join mark that holds one painted glyph's characters together.
#pragma once

namespace folioscan::extractor::bidi {

inline constexpr char32_t kLeftToRightMark = 0x200E;
inline constexpr char32_t kRightToLeftMark = 0x200F;
inline constexpr char32_t kGlyphJoin = 0xFFFE;

}  // namespace folioscan::extractor::bidi
