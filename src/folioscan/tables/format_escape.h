// Cell text written into a pipe table so that it reads as printed: the
// converter's own script markup ("<sup>2</sup>") stays markup, while a page's
// "|", line breaks, "*", "`", "[x](y)" or "<tag>" neither end the cell nor
// become markup.
#pragma once

#include <string>
#include <string_view>

#include "folioscan/tables/format.h"

namespace folioscan::tables::format {

// Appends `text` with its line breaks as spaces and its pipes as "\|";
// backslashes right before a pipe are doubled so that they stay text. With
// `escape`, the text between script tags is escaped by it as well.
void append_cell_text(std::string& out, std::string_view text, TextEscape escape);

// Appends `text` as one line of plain Markdown (a note or a contents line):
// line breaks as spaces, and the text between script tags escaped by
// `escape` when given.
void append_line_text(std::string& out, std::string_view text, TextEscape escape);

}  // namespace folioscan::tables::format
