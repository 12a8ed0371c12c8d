/*
 * Reduces per-item flags to one flag per requested group, in the order the groups are requested.
 */
#include "folioscan/tables/candidate_flags.h"

#include <algorithm>

namespace folioscan::tables {

FlagList groups_fully_flagged(std::span<const std::size_t> group_indices,
                              const std::vector<std::vector<std::size_t>>& groups, const FlagList& flags) {
  FlagList out;
  out.reserve(group_indices.size());
  for (const std::size_t g : group_indices) {
    const auto& members = groups[g];
    // Only the value 1 counts as set. With flags {1, 0, 1}, group {0, 2} gives 1 and {0, 1} gives
    // 0.
    const bool all = std::all_of(members.begin(), members.end(), [&](std::size_t i) { return flags[i] == 1; });
    out.push_back(all ? 1 : 0);
  }
  return out;
}

}  // namespace folioscan::tables
