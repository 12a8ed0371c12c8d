// White that only lines up the word spaces of a few stretched lines: the
// spaces of justified lines of a short column (each word its own item) fall
// at the same x in several rows, and with a figure's labels below they make
// a valley whose sides share the column's height. Such white parts no
// columns: the other lines of those rows run across it. A real gutter
// beside a narrow strip (side notes, a narrow column, a contents list's
// page numbers) is crossed by no line of the rows with text on both sides,
// or by a running head or a foot line alone.
#pragma once

#include <utility>
#include <vector>

#include "folioscan/layout/column_detection.h"

namespace folioscan::layout {

// The items' rows by baseline, top row first: each row the x spans of its
// items, an item within a few points of the row's first baseline in that row.
using ItemXSpan = std::pair<float, float>;
using BaselineRows = std::vector<std::vector<ItemXSpan>>;
BaselineRows baseline_rows(const ItemRefs& items);

// Whether the white at x `c` between the neighbouring boundaries `lo` and
// `hi` is the word spaces of its rows: of the rows of several items reaching
// into the strips from `lo` to `hi` with text on both sides of `c`, two at
// least and a third at least have a line across `c`.
bool is_word_space_white(const BaselineRows& rows, float lo, float c, float hi);

}  // namespace folioscan::layout
