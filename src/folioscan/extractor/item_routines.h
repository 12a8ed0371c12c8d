// Small gathering routines over item lists: lines from grouped positions, the
// texts a line keeps, index lists moved past a merge, the y values of the
// items a test admits, and the set of requested page numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::extractor {

// A line of items: page and y of its first item, its items in group order.
struct ItemLine {
  std::uint32_t page = 0;
  float y = 0;
  std::vector<const common::TextItem*> items;
};

// One line per group; groups are non-empty and hold positions into `items`
// (the grouping guarantees both).
std::vector<ItemLine> item_lines_from_groups(const std::vector<std::vector<std::size_t>>& groups,
                                             const std::vector<common::TextItem>& items);

// The texts of a line's runs, in run order: the run's own text when
// `use_run_texts` is set, else the text of the run's item in `items`.
std::vector<std::string> line_texts(std::vector<std::pair<std::size_t, std::string>> runs,
                                    const std::vector<const common::TextItem*>& items, bool use_run_texts);

// Appends each index plus `base` (the receiving list's item count before a
// nested output joins it).
void rebase_indices(std::vector<std::size_t> indices, std::size_t base, std::vector<std::size_t>& out);

// The y of each item the test admits, in item order.
template <typename Admits>
std::vector<float> item_ys(const std::vector<common::TextItem>& items, Admits admits) {
  std::vector<float> out;
  for (const auto& it : items)
    if (admits(it)) out.push_back(it.y);
  return out;
}

// Page numbers (from 1) of 0-based requested page indices; an index without a
// 32-bit successor is skipped.
std::set<std::uint32_t> requested_page_set(const std::vector<std::uint32_t>& indices);

}  // namespace folioscan::extractor
