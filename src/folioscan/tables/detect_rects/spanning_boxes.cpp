// Text in a box that spans several columns of a frame: a header centred over
// the columns it heads stands in the first of them, where the columns start,
// not in whichever its centre happens to fall.
#include "folioscan/tables/detect_rects/detect_rects_internal.h"

namespace folioscan::tables::detect_rects {
namespace {

constexpr float kBoxColumnSlack = 6.0f;

}  // namespace

void place_spanning_box_texts(CellGrid& cells, const std::vector<float>& column_edges,
                              const std::vector<float>& row_edges, const std::vector<RectBox>& boxes) {
  if (column_edges.size() < 3 || cells.empty()) return;
  const std::size_t cols = column_edges.size() - 1;
  // Rows holding text in each column: a sliver column between two edges
  // that only a spanning box's text would fill is no place for it.
  std::vector<std::size_t> texts(cols, 0);
  for (const auto& row : cells)
    for (std::size_t c = 0; c < row.size() && c < cols; ++c) texts[c] += !is_empty_text(row[c]);
  for (const auto& box : boxes) {
    std::optional<std::size_t> first, last;
    for (std::size_t c = 0; c < cols; ++c)
      if (box.x <= column_edges[c] + kBoxColumnSlack && box.x + box.width >= column_edges[c + 1] - kBoxColumnSlack) {
        if (!first) first = c;
        last = c;
      }
    // A box over every column is a stripe of the body, not a header's cell.
    if (!first || *last == *first || (*first == 0 && *last + 1 == cols)) continue;
    for (std::size_t r = 0; r + 1 < row_edges.size() && r < cells.size(); ++r) {
      const float centre = (row_edges[r] + row_edges[r + 1]) * 0.5f;
      if (!(centre <= box.y + box.height && centre >= box.y)) continue;
      auto& row = cells[r];
      std::optional<std::size_t> filled;
      std::size_t inside = 0, outside = 0;
      for (std::size_t c = 0; c < row.size() && c < cols; ++c) {
        if (is_empty_text(row[c])) continue;
        if (c >= *first && c <= *last) {
          ++inside;
          filled = c;
        } else {
          ++outside;
        }
      }
      // One text in the box, beside other cells of its row: a heading over
      // the box's columns, moved to their start.
      if (inside != 1 || outside == 0) continue;
      std::size_t target = *first;
      while (target < *filled && texts[target] == 0) ++target;
      if (target < *filled) {
        row[target] = std::move(row[*filled]);
        row[*filled].clear();
        ++texts[target], --texts[*filled];
      }
    }
  }
}

}  // namespace folioscan::tables::detect_rects
