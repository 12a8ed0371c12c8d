// The text of a line as it is compared with the lines of other pages when
// furniture is told by repetition.
#pragma once

#include <string>
#include <string_view>

namespace folioscan::layout {

// White space collapsed, page numbers at both ends dropped.
std::string normalize_repeat_text(std::string_view text);
// A rule drawn with one character ("_____", "-----").
bool all_chars_equal(std::string_view text);

}  // namespace folioscan::layout
