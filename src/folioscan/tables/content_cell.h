// The renderer's test for a cell text that carries content: every non-empty
// text but a dot leader (a run of dots, with or without spaces, of more than
// two dots), which a contents list draws between a title and its page.
#pragma once

#include <string_view>

namespace folioscan::tables::format {

// False for "" and for dot leaders; true for blank text ("   ") and for text
// with anything besides dots and white space.
bool is_content_cell(std::string_view text);

}  // namespace folioscan::tables::format
