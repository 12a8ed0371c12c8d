// Item-index sets of the table detectors: which page items a table took. The
// set of every table's items is `claimed_item_set` (detected_table.h); the
// borderless detector works on merged phrases and maps its tables' positions
// back to page items here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace folioscan::tables::detect_heuristic {

// Adds, for each position p of `positions` in order, every page item index of
// group `position_map[p]`. The detector builds the map, the groups and its
// working list together, so every position and group number is in range.
void expand_table_items(const std::vector<std::size_t>& positions, const std::vector<std::uint64_t>& position_map,
                        const std::vector<std::vector<std::size_t>>& groups, std::unordered_set<std::size_t>& items);

}  // namespace folioscan::tables::detect_heuristic
