// Per-item and per-group flag lists of the borderless detector: one byte (0 or
// 1) per element, in element order, allocated once and filled in one pass.
// The per-item tests belong to the detector and are passed in, so these lists
// know nothing of lines or neighbours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::tables {

using FlagList = std::vector<std::uint8_t>;

// The detector's line test of each item: `line_test(item)` looks the item's
// line up and answers whether that line passes.
template <typename LineTest>
FlagList item_line_flags(std::span<const common::TextItem> items, LineTest&& line_test) {
  FlagList out;
  out.reserve(items.size());
  for (const auto& it : items) out.push_back(line_test(it) ? 1 : 0);
  return out;
}

// 1 where the item has a larger-font neighbour just above or below it:
// `check(by_y, item, min_size)` walks the y-ordered list `by_y` from the item.
template <typename YIndex, typename Check>
FlagList larger_font_flags(std::span<const common::TextItem> items, const YIndex& by_y, float min_size,
                           Check&& check) {
  FlagList out;
  out.reserve(items.size());
  for (const auto& it : items) out.push_back(check(by_y, it, min_size) ? 1 : 0);
  return out;
}

// For each group index, 1 when every member of that group is flagged (an
// empty group counts as flagged). Indices lie inside `groups` and `flags`.
FlagList groups_fully_flagged(std::span<const std::size_t> group_indices,
                              const std::vector<std::vector<std::size_t>>& groups, const FlagList& flags);

}  // namespace folioscan::tables
