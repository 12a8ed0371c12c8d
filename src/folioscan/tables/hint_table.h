// Tables from the rectangle clusters the filled-rectangle detector could not
// make a table of (its hint regions): the rectangles' distinct left edges are
// the column starts, columns the rectangles skip at regular spacing are filled
// in, text runs of several numbers are split one piece per number, and every
// piece goes into a cell by row and column.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/tables/detect_rects/detect_rects.h"
#include "folioscan/tables/detected_table.h"

namespace folioscan::tables {

// Fewer distinct left edges than this are no table.
inline constexpr std::size_t kMinHintColumns = 5;
// A row with this many filled cells makes the grid a table.
inline constexpr std::size_t kMinHintRowCells = 5;
// Hostile rectangles (an edge at 1e30) would ask gap filling for billions of
// columns: no gap is filled past this many columns, and a region with more
// distinct edges than this is no table. Real tables stay far below.
inline constexpr std::size_t kMaxHintColumns = 64;
// Rows lie more than 5 units apart, so a page holds a few hundred; a region
// asking for more is not a table, and the cap keeps its grid small.
inline constexpr std::size_t kMaxHintRows = 2000;

// Items whose origin lies this far outside a hint region's box still belong
// to it.
inline constexpr float kHintRegionMargin = 15.0f;

// `items` are the region's items (indices in the table refer to them); only
// the left x of each rectangle is read.
std::optional<common::DetectedTable> detect_hint_table(const std::vector<common::TextItem>& items,
                                               const std::vector<detect_rects::RectBox>& rects);

// The hint table of one region among a page's items: those whose origin lies
// in the region's box grown by the margin; indices refer to `page_items`.
// None for a region without rectangles.
std::optional<common::DetectedTable> detect_hint_region_table(const std::vector<common::TextItem>& page_items,
                                                      const detect_rects::TableHintRegion& region);

}  // namespace folioscan::tables
