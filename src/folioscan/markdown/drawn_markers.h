// List markers drawn as shapes: Chromium prints a list's own bullets (CSS
// "disc", "square") as small filled paths with no glyph, so the items would
// read as plain lines. A small filled square or disc standing at a line's
// start, in a marker's place before its first word, is given back as the
// bullet glyph the list steps know.
#pragma once

#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::markdown {

// A page with more small shapes than this is a chart or a pattern, no list.
inline constexpr std::size_t kMaxDrawnMarkersPerPage = 256;

// Each line whose start holds a drawn marker has the marker put before its
// first item's text as a bullet ("\u2022  "), the item widened to the
// marker's left edge; `rects` are the pages' rectangles. Returns the
// number of lines so opened.
std::size_t open_drawn_list_items(std::vector<common::TextItem>& items, const std::vector<common::PageRect>& rects);

}  // namespace folioscan::markdown
