// What the two furniture rules share inside the module.
#pragma once

#include <unordered_set>
#include <vector>

#include "folioscan/markdown/furniture/furniture.h"

namespace folioscan::markdown::furniture {

// An ASCII digit or a character of Unicode category N.
bool is_numeric_char(char32_t c);

// Both rules fill the set of line indices to remove.
void mark_repeated_texts(const std::vector<TextLine>& lines, std::uint32_t last_page,
                         std::unordered_set<std::size_t>& removal);
void mark_edge_blocks(const std::vector<TextLine>& lines, std::unordered_set<std::size_t>& removal);

}  // namespace folioscan::markdown::furniture
