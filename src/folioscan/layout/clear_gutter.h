// A gutter beside a short column: white that no line crosses at the rows of
// the column's text, with text on both sides standing side by side. A
// column of two lines beside a full one, a contents list beside a long
// column, the last column of a short page are columns whatever their item
// counts or the height the two sides share; a title above one column, or a
// column of short values each on the row of a name (a price list), is not.
#pragma once

#include <cstddef>
#include <optional>

#include "folioscan/layout/column_detection.h"

namespace folioscan::layout {

// What the larger side must hold: whole pages ask for a column's worth of
// items, a page of few items for two rows.
struct ClearGutterNeeds {
  std::size_t min_larger_items = 0;
  // A page of few items: the short column holds two rows, each side a row
  // of words (a small table's columns of labels and figures are parted by
  // such white too), and no line crosses the gutter between the sides'
  // first and last rows (a row of links above lines across it is no column).
  bool few_items = false;
};

// The number of items on the smaller side when the white at x `c` is a
// clear gutter, else none. Sides are taken by item midpoints.
std::optional<std::size_t> clear_gutter_at(const ItemRefs& items, float c, const ClearGutterNeeds& needs);

// The side's items are short values, each on the row of an item of the
// other side, in a strip much narrower than the other side's text next to
// the gutter at x `c`: a key and value list, read row by row.
bool is_value_column(const ItemRefs& side, const ItemRefs& other, float c);
// A side of x `c`, the items by midpoint from `lo` to `hi` (those across
// `c` left out), is a column of values beside the other. Only an outer side
// (`left_outer`, `right_outer`: no text beyond it) is tried: a strip between
// two columns (a reference list's labels) belongs to the text it stands
// before as much as to the column it follows.
bool values_beside(const ItemRefs& items, float lo, float c, float hi, bool left_outer, bool right_outer);

}  // namespace folioscan::layout
