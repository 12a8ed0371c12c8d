// Footnotes at the page's foot under columns: set smaller than the text and
// below the last line of every column, each begins with its marker. Short
// notes fall within one column's width and are dealt to it, where they
// would stand between that column's text and the next column's head; they
// are read after the columns instead.
#pragma once

#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::layout {

// Moves the notes under every column's text from the columns' lines to the
// lines across the columns, which are read after the columns where they
// stand below them. Nothing moves unless two columns hold text.
void take_foot_notes(std::vector<std::vector<TextLine>>& col_lines, std::vector<TextLine>& span_lines);

}  // namespace folioscan::layout
