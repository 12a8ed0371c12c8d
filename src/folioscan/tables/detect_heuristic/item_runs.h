// The line rows and runs of the item preparation, exposed for its tests.
#pragma once

#include <cstddef>
#include <unordered_set>
#include <vector>

#include "folioscan/tables/detect_heuristic/heuristic_types.h"
#include "folioscan/tables/row_routines.h"

namespace folioscan::tables::detect_heuristic {

// A line: the y of its first item, its (input index, item) entries left to
// right.
using ItemRow = KeyedRow<std::vector<IndexedItem>>;

// A run made into one item, with the input indices it was made from.
struct MergedItem {
  common::TextItem item;
  std::vector<std::size_t> inputs;
};

// Lines of items within 5 of a line's first item, top of the page first.
std::vector<ItemRow> item_rows(const std::vector<common::TextItem>& items);
// Runs of alike neighbours, line by line from the top, left to right.
std::vector<MergedItem> merge_runs(const std::vector<ItemRow>& rows, const std::unordered_set<std::size_t>& kept_apart);

}  // namespace folioscan::tables::detect_heuristic
