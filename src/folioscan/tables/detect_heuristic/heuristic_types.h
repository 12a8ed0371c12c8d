// Records the borderless table detector hands from one step to the next:
// indexed items, spans, the struck-through bands of the preparation, the
// size index of the larger-font test and candidate regions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/common/value_lists.h"
#include "folioscan/tables/rtl_cells.h"

namespace folioscan::tables::detect_heuristic {

using common::TextItem;
// (index in the list the item was taken from, the item)
using tables::IndexedItem;
// (start x, end x)
using Span = common::FloatPair;
// (key, item): the key is the item's y wherever this detector builds one.
using KeyedItem = std::pair<float, const TextItem*>;

// One line of struck-through items: the y of its first item and one span per
// item.
struct StruckLine {
  float y = 0;
  std::vector<Span> spans;
};

// A run of struck-through lines: merged and widened spans, its vertical reach,
// whether it covers much of the text width, and the x intervals of the
// underlined columns inside it (which stay eligible).
struct StruckBand {
  std::vector<Span> spans;
  float y_low = 0, y_high = 0;
  bool wide = false;
  std::vector<Span> underline_columns;
};

// The items of at least the body-size threshold, ascending by y, and the
// radius a neighbour is looked for in.
struct SizeIndex {
  std::vector<KeyedItem> entries;
  float window = 0;
};

// A horizontal band of the page that may hold a table; both ends included.
struct Region {
  float y_from = 0, y_to = 0;
  bool operator==(const Region&) const = default;
};

}  // namespace folioscan::tables::detect_heuristic
