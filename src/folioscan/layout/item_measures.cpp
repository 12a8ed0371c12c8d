// Extents of item sets.
#include "folioscan/layout/item_measures.h"

#include <cmath>
#include <limits>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/item_text_utils.h"

namespace folioscan::layout {

// The extent is measured in two passes, since the full text width from the first decides which
// items the second counts as narrow. Word counts build up over successive add calls, and wordy
// judges the running totals.
float item_right(const common::TextItem& it) { return it.x + extractor::effective_item_width(it); }
float item_mid(const common::TextItem& it) { return it.x + extractor::effective_item_width(it) * 0.5f; }

ItemExtent item_extent(const ItemRefs& items) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float lo = kInf, hi = -kInf;
  for (const common::TextItem* it : items) {
    lo = std::fmin(lo, it->x);
    hi = std::fmax(hi, item_right(*it));
  }
  ItemExtent e;
  e.text_width = items.empty() ? -kInf : hi - lo;
  float ylo = kInf, yhi = -kInf;
  bool any = false;
  for (const common::TextItem* it : items) {
    // With a text width of 500, items up to about 300 wide count. The negated test also skips an
    // item whose width is NaN.
    if (!(extractor::effective_item_width(*it) <= kNarrowItemShare * e.text_width)) continue;
    any = true;
    ylo = std::fmin(ylo, it->y);
    yhi = std::fmax(yhi, it->y);
  }
  e.narrow_height = any ? yhi - ylo : -kInf;
  return e;
}

void WordCounts::add(std::string_view text) {
  bool in_word = false;
  for (char32_t c : extractor::chars::to_u32(text)) {
    const bool space = extractor::chars::is_white_space(c);
    // A word is counted at its first character; in_word starts false on each call, so no word runs
    // on from the text before.
    words += !space && !in_word;
    in_word = !space;
    if (space) continue;
    ++chars;
    letters += extractor::chars::is_letter(c);
  }
}

bool WordCounts::wordy(std::size_t min_words, float letter_share) const {
  return words >= min_words && static_cast<float>(letters) >= letter_share * static_cast<float>(chars);
}

}  // namespace folioscan::layout
