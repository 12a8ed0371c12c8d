// Measures over a set of item references that several layout steps share:
// the text extent, the vertical extent of the narrow items, item midpoints
// and right edges, and the words and letters of texts.
#pragma once

#include <cstddef>
#include <string_view>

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

// Words (runs of non-white-space), letters and other non-space characters
// of texts added one after another; each text's words are counted apart.
struct WordCounts {
  std::size_t words = 0, letters = 0, chars = 0;
  void add(std::string_view text);
  // At least `words` words, at least `letter_share` of the characters letters.
  bool wordy(std::size_t min_words, float letter_share) const;
};

}  // namespace folioscan::layout
