// The white gutter of a page: the one vertical stretch in the middle of the
// page that (nearly) no item crosses, with rows of prose on both sides that
// reach it. Justified prose has left edges all over its column (each word or
// font change starts an item), so the left edges alone place a split inside
// the left column; the white between the columns does not move.
#pragma once

#include <optional>
#include <vector>

#include "folioscan/markdown/markdown_types.h"

namespace folioscan::markdown {

// The x in the middle of the page's white gutter, crossed by at most
// `max_crossing` items, or none when there is no such stretch, more than one,
// or too little prose on one of its sides.
std::optional<float> find_white_gutter(const std::vector<TextItem>& items, std::size_t max_crossing);

}  // namespace folioscan::markdown
