// Superscripts and subscripts: short runs of small, raised or lowered text
// next to a full-size base item. Digit runs after a word (or before one) are
// folded into the base as Unicode superscript or subscript digits; other
// attached runs become one item whose `rise` says how far they sit from the
// base's baseline. Items come back in line order, left to right.
#pragma once

#include <string_view>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::extractor::scripts {

bool is_script_candidate(std::string_view text);
std::vector<common::TextItem> detect_scripts(std::vector<common::TextItem> items);

}  // namespace folioscan::extractor::scripts
