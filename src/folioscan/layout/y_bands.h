// Y-band layout: a page whose column structure changes from top to bottom
// cut at its largest vertical gaps into bands, each laid out with its own
// columns; declined when the page shows no such structure.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "folioscan/layout/column_detection.h"
#include "folioscan/layout/text_line.h"

namespace folioscan::layout {

// `page_items` are all items of the page in input order, `body_items` refer
// to those that are not margin page numbers; `page_columns` come from whole-page
// column detection. None when the layout declines. `floats_only` (a page
// whose tables took items away) bands the page only at the room of a float
// across the columns, with no cut-and-split column fallback.
std::optional<std::vector<TextLine>> layout_y_bands(std::uint32_t page, const std::vector<common::TextItem>& page_items,
                                                    const ItemRefs& body_items,
                                                    const std::vector<ColumnSpan>& page_columns,
                                                    float word_gap_ratio, bool rtl_page, bool floats_only = false);

}  // namespace folioscan::layout
