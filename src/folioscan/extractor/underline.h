// Underlines and strikethrough: thin horizontal strokes and thin filled
// rectangles under or through text mark the items they decorate, unless they
// look like table rules, form blanks, separators or stacked boxes.
#pragma once

#include <cstdint>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::extractor::underline {

// Pages with more candidate lines than this, or more rectangles and segments
// together than the second cap, are charts or tables: no decoration is marked
// there, which keeps the pass's line-by-line comparisons bounded.
inline constexpr std::size_t kMaxDecorationLines = 1024;
inline constexpr std::size_t kMaxDecorationShapes = 65536;

void mark_underline_and_strikethrough(std::vector<common::TextItem>& items, const std::vector<common::PageRect>& rects,
                                      const std::vector<common::PageSegment>& segments, std::uint32_t page);

}  // namespace folioscan::extractor::underline
