// The directional marks the bidi passes insert into probe texts and reorderings.
#pragma once

namespace folioscan::extractor::bidi {

inline constexpr char32_t kLeftToRightMark = 0x200E;
inline constexpr char32_t kRightToLeftMark = 0x200F;

}  // namespace folioscan::extractor::bidi
