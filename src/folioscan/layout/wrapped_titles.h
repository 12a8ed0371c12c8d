// The wrapped lines of a title across the columns that the columns took
// for their own, given back to the title.
#pragma once

#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::layout {

// A title's wrapped line centred over one column is dealt to that column: the
// highest line of the columns, in the size of a line across them directly
// above it and under its width, is that line's continuation and spans with
// it (a title of three lines gives two).
void take_wrapped_spanning_lines(std::vector<std::vector<TextLine>>& col_lines, std::vector<TextLine>& spanning);

}  // namespace folioscan::layout
