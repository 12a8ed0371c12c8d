// Paragraph starts by a first-line indent. A paragraph of one line has no
// right edge of its own to end short of, so the line above is measured
// against its column's edges: the lines of one size near it that share its
// horizontal span.
#pragma once

#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::markdown::analysis {

// One flag a line: it stands indented from its column's left margin by a
// paragraph indent, and the line above it, on the same page at the same size
// and at most `threshold` higher, lies no further right and ends clearly
// short of the column's right edge. Below a line at the same indent (a block
// indented as a whole) the line's paragraph must go on at the margin. Whether
// the line above ended its sentence is for the caller to judge.
std::vector<bool> first_line_indent_starts(const std::vector<layout::TextLine>& lines, float base, float threshold);

}  // namespace folioscan::markdown::analysis
