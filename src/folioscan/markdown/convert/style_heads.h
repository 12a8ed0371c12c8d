// Heads set in the body's size but in another style: an italic line of its
// own above the paragraph it names ("Boots Self-Locking Nut"), or a line in
// a face of its own (a bold face whose name says nothing). Its size earns it
// nothing and it is no rarer than the body; what marks it is the change of
// style at its end and its stopping short of the measure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "folioscan/layout/text_line.h"
#include "folioscan/markdown/heading/heading.h"

namespace folioscan::markdown::convert {

// The lines that are such heads: wholly italic in a document whose body is
// upright, or wholly upright in one font other than `body_font` and
// capitalised as a title, set apart from the line above at least as far as
// from the line below (and, at the line pitch above the line below, twice
// that pitch below a finished sentence); a few words without a closing stop, short of their
// page's measure, and followed closely (within three of its sizes) by a line
// at least as large, not wholly in the head's style, that begins a sentence.
// `texts` are the lines' trimmed plain texts.
heading::LineIndexSet style_change_heads(const std::vector<layout::TextLine>& lines,
                                         const std::vector<std::string>& texts, float base,
                                         std::string_view body_font);

}  // namespace folioscan::markdown::convert
