// Lines set in from the margin of the lines below them: at a column's head
// there is no line above to measure a first-line indent against, so the
// column's own margin is taken from the lines that follow.
#pragma once

#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::markdown::analysis {

// One flag a line: the next lines below it on its page, of its size and
// under its span (up to a few), start at one margin, and the line stands
// right of that margin by a paragraph indent (0.5 to 4 body sizes `base`).
std::vector<bool>
indented_above_lines_below(const std::vector<layout::TextLine> &lines,
                           float base);

} // namespace folioscan::markdown::analysis
