// Measures over a set of item references that several layout steps share:
// the text extent, the vertical extent of the narrow items, item midpoints
// and right edges.
#pragma once

#include "folioscan/layout/column_detection.h"

namespace folioscan::layout {

struct ItemExtent {
  float text_width = 0;     // greatest right edge - least x; -inf for no items
  float narrow_height = 0;  // greatest y - least y of the narrow items; -inf for none
};
// Items at most this share of the text width wide are narrow.
inline constexpr float kNarrowItemShare = 0.6f;
ItemExtent item_extent(const ItemRefs& items);

float item_right(const common::TextItem& it);
float item_mid(const common::TextItem& it);

}  // namespace folioscan::layout
