// The borderless detector on a whole page by itself, without the Markdown
// driver's body size and text width: the page's median item size (the upper
// one) and the items' horizontal extent stand in for them.
#pragma once

#include <vector>

#include "folioscan/extractor/text_item.h"
#include "folioscan/tables/detected_table.h"

namespace folioscan::tables {

std::vector<DetectedTable> heuristic_tables_on_page(const std::vector<extractor::TextItem>& items);

}  // namespace folioscan::tables
