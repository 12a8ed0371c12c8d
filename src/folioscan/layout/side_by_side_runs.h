// Two blocks of text side by side inside one column: the sub-captions (a)
// and (b) under a figure's two panels. Grouped by rows, each line holds a
// line of both blocks; read as the reader reads them, the left block comes
// first, then the right one.
#pragma once

#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::layout {

// `lines` in reading order. A run of at least three consecutive lines of
// one page, each parted by white at one x into a left part of words that
// ends at the run's common right edge and a right part of words that starts
// at its common left edge, is read as its left parts, then its right parts;
// a line just below the run that holds only a left or only a right part
// goes with its block. Other lines keep their place.
std::vector<TextLine> read_side_by_side_runs(std::vector<TextLine> lines);

}  // namespace folioscan::layout
