// The word-space test: the items between the neighbouring boundaries are
// grouped in rows by baseline, and the rows of several items with text on
// both sides of the white are counted, and those whose line runs across it.
// Spaces as wide as a narrow gutter are common in stretched justified
// lines, so the white's width beside the rows' spaces proves nothing; the
// lines across it do. A running head or a foot line across a page of
// three columns crosses a real gutter too, but in few of its rows.
#include "folioscan/layout/word_space_white.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "folioscan/common/float_orderings.h"
#include "folioscan/layout/item_measures.h"

namespace folioscan::layout {
namespace {

// Items within this of a row's first baseline stand in that row.
constexpr float kWordRowSlack = 2.0f;
// The rows whose line runs across the white, at least, and their share of
// the rows with text on both sides.
constexpr std::size_t kMinCrossedRows = 2;
constexpr float kMinCrossedShare = 1.0f / 3.0f;

struct WordSpaceRows {
  std::size_t crossed = 0, both_sides = 0;
};

// Counts one row of items; only those reaching into
// the strips from `lo` to `hi` are weighed. A line alone in its row (a
// title, a caption, a footnote across the page) is not counted: only a row
// of several items holds a line of the strips' text.
void count_row(const std::vector<ItemXSpan>& row, float lo, float c, float hi, WordSpaceRows& rows) {
  if (row.size() < 2) return;
  bool left = false, right = false;
  for (const auto& [x, r] : row) {
    if (!(x < hi && r > lo)) continue;
    if (x < c && r > c) {
      ++rows.crossed;
      ++rows.both_sides;
      return;
    }
    (r <= c ? left : right) = true;
  }
  rows.both_sides += left && right;
}

}  // namespace

BaselineRows baseline_rows(const ItemRefs& items) {
  std::vector<std::pair<float, ItemXSpan>> by_y;
  for (const common::TextItem* it : items) {
    const float r = item_right(*it);
    if (!std::isfinite(it->y) || !std::isfinite(it->x) || !(r > it->x)) continue;
    by_y.push_back({it->y, {it->x, r}});
  }
  common::sort_f32_keyed_desc(by_y);
  BaselineRows rows;
  float row_y = 0;
  for (std::size_t i = 0; i < by_y.size(); ++i) {
    if (rows.empty() || row_y - by_y[i].first > kWordRowSlack) {
      rows.emplace_back();
      row_y = by_y[i].first;
    }
    rows.back().push_back(by_y[i].second);
  }
  return rows;
}

bool is_word_space_white(const BaselineRows& rows, float lo, float c, float hi) {
  WordSpaceRows counts;
  for (const auto& row : rows) count_row(row, lo, c, hi, counts);
  return counts.crossed >= kMinCrossedRows &&
         static_cast<float>(counts.crossed) >= kMinCrossedShare * static_cast<float>(counts.both_sides);
}

}  // namespace folioscan::layout
