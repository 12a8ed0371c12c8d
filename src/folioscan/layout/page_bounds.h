// The horizontal bounds of a page's items, and over-wide bounds trimmed of
// the items detached from the rest of the page (placed pages apart).
#pragma once

#include <cstdint>

#include "folioscan/layout/column_detection.h"

namespace folioscan::layout {

// Items further than this from the rest of the page are detached from it.
inline constexpr float kMaxPageSpan = 14400.0f;

struct Bounds {
  float left = 0, right = 0;
};

// Over-wide bounds: keep the longest run of entries without a detached gap,
// unless that would leave out too many of them.
Bounds trim_detached(const ItemRefs& items, Bounds b, std::uint32_t page);

}  // namespace folioscan::layout
