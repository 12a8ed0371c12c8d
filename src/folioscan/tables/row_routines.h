// Orderings and projections of keyed row records and item entries that
// several table detectors share.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/text_item.h"
#include "folioscan/common/total_order.h"

namespace folioscan::tables {

// A row keyed by a position (its y, or its bottom), then its list.
template <typename List>
using KeyedRow = std::pair<float, List>;

// By the key in total order, bottom of the page first; equal keys keep their
// order.
template <typename List>
void order_rows_by_key(std::vector<KeyedRow<List>>& rows) {
  common::stable_sort(rows, [](const auto& a, const auto& b) { return common::total_less(a.first, b.first); });
}
// Top of the page first.
template <typename List>
void order_rows_by_key_descending(std::vector<KeyedRow<List>>& rows) {
  common::stable_sort(rows, [](const auto& a, const auto& b) { return common::total_less(b.first, a.first); });
}

// Item entries, upper line first (line key descending), then x ascending;
// NaN compares equal on both keys; stable.
void sort_indexed_items_by_baseline_then_x(std::vector<std::pair<std::size_t, const common::TextItem*>>& entries);
// The same order for the items of one cell, with line keys within 0.3 of
// the font size of the line's first taken as one line and read by x.
void sort_cell_entries_by_line(std::vector<std::pair<std::size_t, const common::TextItem*>>& entries);
// The x of each entry's item, in order.
std::vector<float> pair_item_xs(const std::vector<std::pair<std::size_t, const common::TextItem*>>& entries);

std::vector<float> item_y_values(const std::vector<const common::TextItem*>& items);

// The left x of each box, in order: its `x` member, or its first value for a
// box kept as four floats.
template <typename Box>
std::vector<float> box_x_values(std::span<const Box> boxes) {
  std::vector<float> out;
  out.reserve(boxes.size());
  for (const auto& b : boxes) {
    if constexpr (requires { b.x; }) {
      out.push_back(b.x);
    } else {
      out.push_back(b[0]);
    }
  }
  return out;
}
std::vector<const common::TextItem*> entry_items(const std::vector<std::pair<float, const common::TextItem*>>& entries);

}  // namespace folioscan::tables
