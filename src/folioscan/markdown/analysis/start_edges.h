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
// it on its page, that share its span, are flush at the right at least half
// as often as at the left (a line alone, or justified lines flush at both
// edges but for a paragraph's first and last: the right, the script's own
// start). `texts` are the lines' plain texts, one a line.
std::vector<bool> lines_from_right(const std::vector<layout::TextLine>& lines, const std::vector<std::string>& texts,
                                   float base);

// The lines as the paragraph tests measure them: a flagged line mirrored
// about the middle of its page's lines (its right edge where its left one
// was), every line's items in increasing x, so that the first item starts
// the line at its start edge. Texts, sizes and heights stay.
std::vector<layout::TextLine> lines_measured_from_start(const std::vector<layout::TextLine>& lines,
                                                        const std::vector<bool>& from_right);

// One flag a line: it starts a paragraph below a right-to-left line that
// ends its sentence clearly short of its column's end edge: by a tenth of
// the column above a paragraph indent, by 15% and by more than the
// line's own first word and a space above a line at the margin (the word
// would have fitted there: the line above was ended, not wrapped), both of
// one size on one page within `threshold`.
// A paragraph of one line, with no edge of its own, is measured against the
// lines of its size about it. `measured` are the lines as the paragraph
// tests measure them (lines_measured_from_start), `texts` their plain texts.
std::vector<bool> short_line_starts(const std::vector<layout::TextLine>& measured,
                                    const std::vector<std::string>& texts, float base, float threshold);

}  // namespace folioscan::markdown::analysis
