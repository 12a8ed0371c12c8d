// Whether a text item belongs to one of a page's boxes (inside it, or a
// caption or short label next to it): lines holding such items are no
// headings, and a chart-split page places its blocks around them.
#pragma once

#include <vector>

#include "folioscan/extractor/text_item.h"
#include "folioscan/markdown/markdown_types.h"

namespace folioscan::markdown::convert {

bool item_attached_to_any_box(const extractor::TextItem& item, const std::vector<PageBox>& boxes);

}  // namespace folioscan::markdown::convert
