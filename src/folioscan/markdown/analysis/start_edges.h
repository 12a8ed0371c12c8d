// Which edge a line starts from. A right-to-left paragraph set flush right
// starts its lines at the right: its first-line indent stands at the right
// and its last line ends short at the left. Measured in a mirror it reads
// as a left-to-right paragraph, so the paragraph tests measure it there. A
// right-to-left paragraph set flush left (a writer's "start" alignment that
// took the page's left) is measured as it stands.
#pragma once

#include <string>
#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::markdown::analysis {

// A text of more right-to-left letters than others.
bool reads_right_to_left(std::string_view text);

// One flag a line: it reads right to left and the lines of its size about
// it on its page, that share its span, are flush at the right more often
// than at the left (a line alone, or as often at both edges, as when
// justified: the right, the script's own start). `texts` are the lines'
// plain texts, one a line.
std::vector<bool> lines_from_right(const std::vector<layout::TextLine>& lines, const std::vector<std::string>& texts,
                                   float base);

// The lines as the paragraph tests measure them: a flagged line mirrored
// about the middle of its page's lines (its right edge where its left one
// was), every line's items in increasing x, so that the first item starts
// the line at its start edge. Texts, sizes and heights stay.
std::vector<layout::TextLine> lines_measured_from_start(const std::vector<layout::TextLine>& lines,
                                                        const std::vector<bool>& from_right);

}  // namespace folioscan::markdown::analysis
