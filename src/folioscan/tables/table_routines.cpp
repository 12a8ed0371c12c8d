// Small counts and tests of the table stages.
#include "folioscan/tables/table_routines.h"

#include <algorithm>
#include <cmath>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/item_routines.h"

namespace folioscan::tables {

// Blank cells leave no entry, so a position in the result does not lead back to a row or column.
// Lengths are in bytes, so a non-ASCII UTF-8 character counts more than once.
std::vector<std::size_t> cell_text_lengths(const CellRows& rows) {
  std::vector<std::size_t> out;
  for (const auto& row : rows)
    for (const auto& cell : row)
      if (auto t = extractor::chars::trim(cell); !t.empty()) out.push_back(t.size());
  return out;
}

}  // namespace folioscan::tables

namespace folioscan::tables::detect_heuristic {

std::size_t count_rows_with_two_cells(const CellRows& rows) {
  return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const auto& row) {
    return std::count_if(row.begin(), row.end(), [](const std::string& c) { return !c.empty(); }) >= 2;
  }));
}

std::size_t count_rising_pairs(const std::vector<std::uint32_t>& values, std::size_t window) {
  // Besides short input, this turns away windows below 2, for which `i + 1` could run past the
  // end.
  if (window < 2 || values.size() < window) return 0;
  std::size_t n = 0;
  // Values 3, 5, 5, 2 with a window of 2 count two pairs: 3 to 5 rises, and equal neighbours count
  // as well.
  for (std::size_t i = 0; i + window <= values.size(); ++i) n += values[i + 1] >= values[i];
  return n;
}

}  // namespace folioscan::tables::detect_heuristic

namespace folioscan::tables::detect_lines {

// The y bounds are exclusive and the x bounds inclusive. A negative or NaN width is taken as 0, so
// such an item reaches no further right than its own x.
bool item_within_band(const ItemBand& band, const common::TextItem& item) {
  return item.page == band.page && item.kind != common::TextItemKind::Image &&
         !extractor::chars::is_blank(item.text) && item.y > band.low_y && item.y < band.high_y &&
         band.reach_x <= item.x + std::fmax(item.width, 0.0f) && item.x <= band.limit_x;
}

std::vector<float> band_item_ys(const std::vector<common::TextItem>& items, const ItemBand& band) {
  return extractor::item_ys(items, [&](const common::TextItem& it) { return item_within_band(band, it); });
}

}  // namespace folioscan::tables::detect_lines
