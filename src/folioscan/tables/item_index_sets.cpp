/*
 * Merges whole groups of page items into the caller's set, keeping what it already holds; repeated
 * positions or shared groups add nothing twice.
 */
#include "folioscan/tables/item_index_sets.h"

namespace folioscan::tables::detect_heuristic {

void expand_table_items(const std::vector<std::size_t>& positions, const std::vector<std::uint64_t>& position_map,
                        const std::vector<std::vector<std::size_t>>& groups, std::unordered_set<std::size_t>& items) {
  for (const std::size_t p : positions) {
    const auto& group = groups[static_cast<std::size_t>(position_map[p])];
    items.insert(group.begin(), group.end());
  }
}

}  // namespace folioscan::tables::detect_heuristic
