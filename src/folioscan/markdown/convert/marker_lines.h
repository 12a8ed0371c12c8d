// A list's marker that the line grouping left as a line of its own: a bullet
// set smaller than its text and raised to the middle of its letters (as
// slides print them) has a baseline of its own, a few points above the
// text's. It goes back to the front of the line it marks.
#pragma once

#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::markdown::convert {

// The marker stands within this share of the text's size above its baseline
// (or below it), and ends at most this many text sizes left of the text.
inline constexpr float kMarkerRaiseShare = 0.6f;
inline constexpr float kMarkerGapSizes = 3.0f;

// Each line of one bullet or check box joins, as the first item, the line
// next to it in reading order on its page whose text starts right of the
// marker and close to it, at the marker's height, and takes that text's
// size. Other lines stay as they are.
std::vector<layout::TextLine> join_marker_lines(std::vector<layout::TextLine> lines);

}  // namespace folioscan::markdown::convert
